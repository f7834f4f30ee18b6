#pragma once
// Accessible interfaces for the read-out's two windows, found at once.
//
// Qt builds a widget's accessible interface when the widget is first shown,
// by walking its class names from the most derived up through every
// installed factory and plugin; for a class of ours the first round of that
// walk fails before QWidget answers. A layout makes read-outs by the
// thousand, so this factory answers their two classes straight away with
// the interface Qt would have reached: a plain QAccessibleWidget.

namespace quarn::widgets {

// Installs the factory once per process; later calls do nothing. The
// library's code stays mapped once loaded, so the factory never dangles.
void InstallAccessibleFactory();

}  // namespace quarn::widgets
