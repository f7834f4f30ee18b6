/*
 * Runs a window that hosts one control and wires push buttons to that control's methods. The
 * constructor builds the widgets, lays them out in pixels from their twips properties and connects
 * the buttons; Initialise then creates the control at the geometry that layout gave it. The flags
 * set by Initialise and by a successful engine start decide what closing the window does: the
 * engine is stopped only if both succeeded.
 */
#include "hosts/formbench/form1.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include "hosts/formbench/formbench_resources.h"
#include "hosts/formbench/twips.h"
#include "hosts/shared/quarnocx.h"
#include "platform/ui/prompt.h"
#include "ui_form1.h"

namespace quarn::formbench {

namespace {

// An object without the property yields a null rectangle, which is not valid, so PlaceInPixels
// leaves such a child where it was.
QRect Twips(const QObject* o) { return o->property("twips").toRect(); }

// What a push button needs to show its caption whole at its own font: the
// text, the style's margin and frame each side, and the default button's
// indicator when it has one.
QSize CaptionRoom(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  if (button.autoDefault() || button.isDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  const QStyle* style = button.style();
  const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
  const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
  const int indicator = (option.features & QStyleOptionButton::AutoDefaultButton)
                            ? style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, &button)
                            : 0;
  // TextShowMnemonic keeps the ampersand of a shortcut out of the measured width. The margin is
  // added to the width only: text of 60x15 with frame 2, margin 6 and no indicator needs 76x19.
  const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
  return text + QSize(2 * (frame + margin + indicator), 2 * (frame + indicator));
}

void ShowMessage(const char* text) {
  ui::MessageBox(QString::fromLatin1(text), QString::fromLatin1(kProgramName), ui::MB_OK);
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::Form1>()) {
  // Must come first: the layout and the connections below use the widgets it creates.
  ui_->setupUi(this);
  PlaceInPixels();

  const auto on = [this](QPushButton* button, auto action) { connect(button, &QPushButton::clicked, this, action); };
  on(ui_->StartEngine, [this] { OnStartEngine(); });
  on(ui_->ConfigEngine, [this] { Control().ConfigEngine(); });
  on(ui_->AddDRO, [this] { Control().AddDRO(kDroRect[0], kDroRect[1], kDroRect[2], kDroRect[3]); });
  on(ui_->AddEmergency,
     [this] { Control().AddEmergency(kEmergencyRect[0], kEmergencyRect[1], kEmergencyRect[2], kEmergencyRect[3]); });
  on(ui_->LoadLayout, [this] {
    automation::BSTR name = u"dialog";
    Control().LoadLayout(&name);
  });
  on(ui_->SaveLayout, [this] { Control().SaveLayout(); });
  on(ui_->DeleteLayout, [this] { Control().DeleteLayout(); });
  on(ui_->Enc0_199, [this] { Control().EncoderSetABSCount(0, kEncoderPreset); });
  on(ui_->Enc1_199, [this] { Control().EncoderSetABSCount(1, kEncoderPreset); });
}

Form1::~Form1() = default;

hosts::CQuarnocx& Form1::Control() const { return *ui_->Quarnocx; }

void Form1::PlaceInPixels() {
  const double dpiX = logicalDpiX(), dpiY = logicalDpiY();
  // Starts null, so the first button's rectangle replaces it. QRect's right() is left + width - 1,
  // hence the + 1 below: a button at x 100, 50 wide, gives 149 and an extent of 150.
  QRect buttons;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect twips = Twips(child);
    if (!twips.isValid()) continue;
    QRect pixels = TwipsToPixels(twips, dpiX, dpiY);
    if (const auto* button = qobject_cast<QPushButton*>(child)) {
      pixels = GrownToFit(pixels, CaptionRoom(*button));
      buttons |= pixels;
    }
    child->setGeometry(pixels);
  }
  // A button grown past the form's edge would be cut there instead.
  buttonsExtent_ = QSize(buttons.right() + 1, buttons.bottom() + 1);
  // The outer size includes the frame; showEvent takes the frame off once
  // the window system has one.
  resize(TwipsToPixels(Twips(this), dpiX, dpiY).size().expandedTo(buttonsExtent_));
}

bool Form1::Initialise() {
  createResult_ = Control().Create(Control().geometry(), 0);
  // On failure initialised_ stays false, so closeEvent makes no call to the control.
  if (automation::Failed(createResult_)) return false;
  initialised_ = true;
  engineStarted_ = false;
  // Only a file that is there is loaded: without one the control is not called.
  if (QFileInfo(QStringLiteral("default.lay")).isFile()) {
    automation::BSTR name = u"default.lay";
    Control().LoadLayout(&name);
  }
  return true;
}

// A failure at either step leaves engineStarted_ false, so the next click begins again with
// InitEngine; after a success further clicks do nothing.
void Form1::OnStartEngine() {
  if (engineStarted_) return;
  if (!Control().InitEngine()) {
    ShowMessage(kInitFailed);
    return;
  }
  if (Control().StartEngine())
    engineStarted_ = true;
  else
    ShowMessage(kStartFailed);
}

void Form1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (outerSized_) return;
  // Set before resizing, so the frame is subtracted once and showing the window again keeps the
  // user's size.
  outerSized_ = true;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (!frame.isEmpty()) resize((size() - frame).expandedTo(buttonsExtent_));
}

void Form1::closeEvent(QCloseEvent* event) {
  if (initialised_ && !unloaded_) {
    // A second close event skips the stop but still reaches the base class.
    unloaded_ = true;
    if (engineStarted_) Control().StopEngine();
  }
  QWidget::closeEvent(event);
}

}  // namespace quarn::formbench
