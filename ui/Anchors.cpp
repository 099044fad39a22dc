/*
 * Re-places the recorded widgets each time the parent is resized, working from their starting
 * rectangles and the parent's growth since the design size.
 */
#include "Anchors.h"

#include "form/Layout.h"

#include <QEvent>

namespace odslift::ui {

TAnchors::TAnchors(QWidget* parent, QSize designSize)
    : QObject(parent), parent_(parent), startSize_(designSize) {
    parent->installEventFilter(this);
}

void TAnchors::Anchor(QWidget* widget, int anchors) {
    items_.push_back({widget, anchors, widget->geometry()});
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize)
        Apply();
    return false;
}

void TAnchors::Apply() {
    const int dw = parent_->width() - startSize_.width();
    const int dh = parent_->height() - startSize_.height();
    // Each pass starts from the recorded rectangle, so repeated resizes do not add up: 400
    // designed and 450 now gives dw 50.
    for (const auto& item : items_) {
        const QRect& s = item.start;
        const form::TRect r =
            form::Reanchor({s.left(), s.top(), s.width(), s.height()}, item.anchors, dw, dh);
        item.widget->setGeometry(r.left, r.top, r.width, r.height);
    }
}

} // namespace odslift::ui
