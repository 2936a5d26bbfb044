// The harness's readers of the common controls, through their messages.
#include "harness.h"
#include "internal.h"

namespace harness {

// Copies what status bars, toolbars and tree views hold into plain vectors, asking the first two
// by message for a count and then item by item, and leaving trees to the layer's walk.
std::vector<std::string> StatusParts(HWND sb) {
  std::vector<std::string> out;
  int n = (int)SendMessage(sb, SB_GETPARTS, 0, 0);
  for (int i = 0; i < n; i++) {
    int len = LOWORD(SendMessage(sb, SB_GETTEXTLENGTH, i, 0));
    // The extra byte takes the null that SB_GETTEXT writes; the resize below drops it.
    std::string t((size_t)len + 1, '\0');
    SendMessage(sb, SB_GETTEXT, i, (LPARAM)t.data());
    t.resize((size_t)len);
    out.push_back(t);
  }
  return out;
}

std::vector<ToolButton> ToolbarButtons(HWND tb) {
  std::vector<ToolButton> out;
  int n = (int)SendMessage(tb, TB_BUTTONCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    TBBUTTON b{};
    if (SendMessage(tb, TB_GETBUTTON, i, (LPARAM)&b)) out.push_back(ToolButton{b.idCommand, b.fsState, b.fsStyle, b.iBitmap});
  }
  return out;
}

std::vector<TreeNode> TreeNodes(HWND tree) {
  std::vector<TreeNode> out;
  if (!wa::istreeview(tree)) return out;
  wa::treewalk(tree, [&](HTREEITEM, int level, const std::string &text) {
    out.push_back(TreeNode{level, text});
    // Answering true keeps the walk going.
    return true;
  });
  return out;
}

}  // namespace harness
