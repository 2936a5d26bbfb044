// What the main window answers the views, the frame's services and the
// command language: its bars, its layout and title, the command window, the
// key bindings, the extensions and the animation link.
#include "command/notify.h"
#include "frame/frame.h"
#include "frame/hosts.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "app/exthost.h"
#include "app/mainframe.h"
#include "views/viewsvc.h"

namespace {

void runstarts(int counted) {
  SetStatusText(counted ? " Stepping " : " Running ");
  StartRunMessages();
}

void runstops(void) { SetStatusText(RunEndStatus()); }

}  // namespace

// Kept in every link by the library's link options.
extern "C" const int tevapplinks = [] {
  mainlink = {
      .checkbutton = CheckBarButton,
      .runbuttons = SetRunButtons,
      .status = SetStatusText,
      .rightstatus = RightStatus,
      .gauge = WinStatGauge,
      .gaugeadd = WinStatGaugeAdd,
      .functionkey = FunctionKey,
      .layout = LayoutMainWindow,
      .title = SetMainTitle,
      .place = PlaceMainWindow,
      .prepareload = PrepareViewsForLoad,
      .commanddisplay = CommandDisplay,
      .commandfont = SetCommandFont,
      .isextension = IsExtensionCommand,
      .animationrunning = AnimationRunning,
      .animationstopped = AnimationStopped,
  };
  hostkeys.functionkey = FunctionKey;
  SetOutputFlush(FlushCommandText);
  uinotify.output = ShowOutput;
  uinotify.status = SetStatusText;
  uinotify.commandstarts = CommandStatus;
  uinotify.runstarts = runstarts;
  uinotify.runstops = runstops;
  uinotify.extensioncommand = CallExtensionCommand;
  uinotify.eventhit = AnimationBkptCheck;
  return 1;
}();
