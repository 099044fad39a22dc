#include "Anchors.h"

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
    for (const auto& item : items_) {
        QRect r = item.start;
        const bool left = item.anchors & AnchorLeft, right = item.anchors & AnchorRight;
        const bool top = item.anchors & AnchorTop, bottom = item.anchors & AnchorBottom;
        if (left && right)
            r.setWidth(std::max(0, r.width() + dw));
        else if (right)
            r.moveLeft(r.left() + dw);
        if (top && bottom)
            r.setHeight(std::max(0, r.height() + dh));
        else if (bottom)
            r.moveTop(r.top() + dh);
        item.widget->setGeometry(r);
    }
}

} // namespace odslift::ui
