// The Qt widgets of a window, built from its description in form/Layout.h, and anchors that
// keep them where that description says when the window is resized.
#pragma once

#include "form/Layout.h"

#include <QHash>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace odslift::ui {

// The face of the layout: Tahoma 8 pt where there is a Tahoma.
QFont WindowFont();

// Anchors for absolutely placed widgets: a widget keeps its distances to the edges of its
// parent that it is anchored to, so it moves or stretches when the parent is resized.
class TAnchors : public QObject {
public:
    // `designSize` is the parent's size that the widgets' positions were laid out for.
    TAnchors(QWidget* parent, QSize designSize);
    // Records the widget's present distances to its parent's edges; `anchors` as form::TAnchor.
    void Anchor(QWidget* widget, int anchors);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QWidget* widget;
        int anchors;
        QRect start;
    };
    void Apply();
    QWidget* parent_;
    QSize startSize_;
    std::vector<Item> items_;
};

// Creates every control of `window` inside `client` (a group box's children inside the group
// box), named, placed, captioned and in its first state as the description says, anchored
// through `anchors` when one is given. The widgets by name.
QHash<QString, QWidget*> BuildControls(const form::TWindow& window, QWidget* client,
                                       TAnchors* anchors);

} // namespace odslift::ui
