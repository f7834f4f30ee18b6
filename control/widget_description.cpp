// What scripting hosts see of the placed widgets.
#include <cstdio>

#include "control/quarnocx_ctrl.h"
#include "widgets/emerg_button.h"
#include "widgets/emerg_pictures.h"
#include "widgets/led_display.h"
#include "widgets/segment_display.h"
#include "widgets/vari_jog_display.h"

namespace quarn::control {

namespace {

// Puts a backslash before each quote or backslash so that a reader can find the closing quote: the
// three characters a"b come out as "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string DroState(const widgets::LedDisplay& dro) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "source=%d mode=%d incremental=%d locked=%d delete=%d text=", dro.Source(),
                dro.DisplayMode(), dro.Incremental(), dro.Locked(), dro.DeleteRequested());
  // Quoting lets the text contain spaces without being taken for another key. A read-out without a
  // digit display gives an empty pair of quotes.
  return buf + Quoted(dro.Digits() ? dro.Digits()->Text() : std::string());
}

std::string EmgState(const widgets::EmergButton& button, const engine::EngineBlock& block) {
  // BlinkPicture counts only during an emergency; otherwise the fixed stop picture is reported.
  const int picture = block.Emergency() ? button.BlinkPicture() : widgets::kPictureEStop;
  char buf[96];
  std::snprintf(buf, sizeof buf, "locked=%d delete=%d picture=%d", button.Locked(), button.DeleteRequested(), picture);
  return buf;
}

std::string JogState(const widgets::VariJogDisplay& pad) {
  const widgets::HotKeys& k = pad.Keys();
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "horizontal=%d vertical=%d locked=%d delete=%d hotkeys=%d keys=%d,%d,%d,%d dragging=%d",
                pad.HorizontalAxis(), pad.VerticalAxis(), pad.Locked(), pad.DeleteRequested(), pad.HotKeysSet() ? 1 : 0,
                k[0], k[1], k[2], k[3], pad.Dragging() ? 1 : 0);
  return buf;
}

}  // namespace

int CQuarnocxCtrl::WidgetCount() { return static_cast<int>(widgets_.Count()); }

bool CQuarnocxCtrl::DescribeWidget(int index, std::string* kind, QWidget** window, std::string* state) {
  if (index < 0) return false;
  WidgetList::Position pos = widgets_.HeadPosition();
  // The list has no direct indexing, so it is walked from the head. For index 2 the loop steps
  // twice and leaves pos at the third widget; with only two widgets pos ends null and the call
  // fails.
  for (int i = 0; pos && i < index; ++i) widgets_.GetNext(pos);
  if (!pos) return false;
  widgets::PanelWidget* w = WidgetList::At(pos);
  std::string k, s;
  switch (w->kind()) {
    case widgets::PanelWidget::Kind::Dro:
      k = "DRO";
      s = DroState(*static_cast<widgets::LedDisplay*>(w));
      break;
    case widgets::PanelWidget::Kind::Emergency:
      k = "EMG";
      s = EmgState(*static_cast<widgets::EmergButton*>(w), Block());
      break;
    case widgets::PanelWidget::Kind::Jog:
      k = "JOG";
      // The kind alone does not settle the class here, so the cast is checked. A Jog widget of
      // another class reports only the two flags read through PanelWidget.
      if (auto* pad = qobject_cast<widgets::VariJogDisplay*>(w))
        s = JogState(*pad);
      else
        s = "locked=" + std::to_string(w->Locked()) + " delete=" + std::to_string(w->DeleteRequested());
      break;
  }
  // Each output is optional and is written only on success; after a false return the caller's
  // variables are unchanged.
  if (kind) *kind = k;
  if (window) *window = w;
  if (state) *state = s;
  return true;
}

}  // namespace quarn::control
