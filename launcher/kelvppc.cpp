// kelvppc: starts the suite's IDE for PowerPC. It keeps the IDE's settings
// file KELVPPC.INI beside itself (a first copy comes from the Windows
// folder), loads the IDE library KELVDLL from its own folder and hands its
// entry the start-up data and the PowerPC tool chain's file names. The IDE's
// result is the exit code.
#include <string>

#include "kelvppc.h"
#include "winconsole.h"

namespace {

// A path of the platform's, read into a string that grows as it must.
template <typename Get>
std::string platformpath(Get get) {
  std::string s(260, '\0');
  for (;;) {
    DWORD n = get(s.data(), (DWORD)s.size());
    if (n == 0) return "";
    if (n < s.size() - 1) {
      s.resize(n);
      return s;
    }
    s.resize(s.size() * 2);
  }
}

int failed(const char *text) {
  MessageBox(nullptr, text, "Error", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
  // Never report success when the IDE could not start.
  return 1;
}

// The launcher's two icon resources (a blue and white check), as its
// program file carries them.
void registericons(HINSTANCE self) {
  enum { N = 32 };
  static DWORD pixels[N * N];
  for (int i = 0; i < N * N; i++) {
    int x = i % N, y = i / N;
    pixels[i] = (x + y) % 8 < 4 ? 0xff2050a0 : 0xfff0f0f0;
  }
  RegisterIconResource(self, "AAAAICON", N, N, pixels);
  RegisterIconResource(self, "KELVICON", N, N, pixels);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandline, int show) {
  registericons(instance);
  std::string self = platformpath([](char *b, DWORD n) { return GetModuleFileName(nullptr, b, n); });
  std::string folder = self.substr(0, self.find_last_of("/\\") + 1);
  std::string ini = folder + "KELVPPC.INI";
  std::string windows = platformpath([](char *b, DWORD n) { return (DWORD)GetWindowsDirectory(b, n); });
  if (!windows.empty()) {
    if (windows.back() != '\\' && windows.back() != '/') windows += '\\';
    // An existing settings file beside the launcher is the user's: kept.
    CopyFile((windows + "KELVPPC.INI").c_str(), ini.c_str(), TRUE);
  }
  HMODULE ide = LoadLibrary((folder + "KELVDLL.DLL").c_str());
  if (!ide) return failed("Can't LOCATE KERNEL DLL ");
  auto entry = (KelvWinMainProc)GetProcAddress(ide, "KelvWinMain");
  if (!entry) return failed("WRONG DLL MISSING MAIN FUNCTION");
  int result = entry(ide, instance, previous, GetModuleHandle(nullptr), commandline, show, 8, "KELVPPC", "KelvPPC",
                     ini.c_str(), "PPCLKF.LKF", "DEFSPPC.OPT", "COMPPPC.OPT", "ASMPPC.OPT", 0, ".ppc", "PPC.MDL",
                     "PPCAWRD.DLL", 0, 0, 1);
  FreeLibrary(ide);
  return result;
}

int main(int argc, char **argv) {
  OpenStdFiles();
  std::string line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
}
