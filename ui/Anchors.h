// Anchors for absolutely placed widgets: a widget keeps its distances to the edges of its
// parent that it is anchored to, so it moves or stretches when the parent is resized, by the
// rule that both views share (form/Layout.h).
#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>
#include <vector>

namespace odslift::ui {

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

} // namespace odslift::ui
