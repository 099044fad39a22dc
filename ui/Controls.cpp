#include "Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace odslift::ui {

QFont WindowFont() {
    // The layout is made for Tahoma 8 pt. Debian's fonts-wine brings a Tahoma of the same
    // metrics; without any Tahoma the system's face at 8 pt comes closest.
    static const bool loaded = [] {
        for (const char* f :
             {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            if (QFile::exists(QString::fromUtf8(f)))
                QFontDatabase::addApplicationFont(QString::fromUtf8(f));
        return true;
    }();
    (void)loaded;
    QFont face = QApplication::font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        face.setFamily(QStringLiteral("Tahoma"));
#ifdef _WIN32
    face.setPointSize(8);
#else
    // 8 pt is 11 px at 96 dpi. Drawn by FreeType, Tahoma's advances at 11 px run about 2 %
    // wider than the hinted ones of Windows, and the toolkit's check boxes take a few pixels
    // more than the classic ones: at 11 px "Twórz plik backup.log" needs 130 of its 121 pixels.
    // At 10 px every caption of the layout is whole.
    face.setPixelSize(10);
#endif
    return face;
}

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
        const QRect& s = item.start;
        const form::TRect r =
            form::Reanchor({s.left(), s.top(), s.width(), s.height()}, item.anchors, dw, dh);
        item.widget->setGeometry(r.left, r.top, r.width, r.height);
    }
}

namespace {

QWidget* Make(const form::TControl& c, QWidget* parent) {
    const QString caption =
        QString::fromUtf8(c.caption.data(), static_cast<qsizetype>(c.caption.size()));
    switch (c.kind) {
    case form::TKind::Label: {
        auto* l = new QLabel(caption, parent);
        l->setWordWrap(c.wrap);
        return l;
    }
    case form::TKind::CheckList: {
        auto* l = new QListWidget(parent);
        l->setUniformItemSizes(true);
        return l;
    }
    case form::TKind::GroupBox:
        return new QGroupBox(caption, parent);
    case form::TKind::Radio: {
        auto* r = new QRadioButton(caption, parent);
        r->setChecked(c.checked);
        return r;
    }
    case form::TKind::CheckBox: {
        auto* b = new QCheckBox(caption, parent);
        b->setChecked(c.checked);
        return b;
    }
    case form::TKind::Memo: {
        auto* m = new QPlainTextEdit(parent);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return m;
    }
    case form::TKind::Button: {
        auto* b = new QPushButton(caption, parent);
        // The dialog's OK is its default button; no other button takes Enter.
        b->setDefault(c.command == form::TCommand::Accept);
        b->setAutoDefault(c.command == form::TCommand::Accept);
        return b;
    }
    case form::TKind::ProgressBar: {
        auto* p = new QProgressBar(parent);
        p->setRange(0, 1000);
        p->setTextVisible(false);
        return p;
    }
    case form::TKind::Edit:
    case form::TKind::SecretEdit: {
        auto* e = new QLineEdit(caption, parent);
        if (c.kind == form::TKind::SecretEdit)
            e->setEchoMode(QLineEdit::Password);
        return e;
    }
    }
    return new QWidget(parent);
}

} // namespace

QHash<QString, QWidget*> BuildControls(const form::TWindow& window, QWidget* client,
                                       TAnchors* anchors) {
    QHash<QString, QWidget*> made;
    for (const form::TControl& c : window.controls) {
        const QString name =
            QString::fromLatin1(c.name.data(), static_cast<qsizetype>(c.name.size()));
        QWidget* parent = client;
        if (!c.parent.empty())
            parent = made.value(
                QString::fromLatin1(c.parent.data(), static_cast<qsizetype>(c.parent.size())),
                client);
        QWidget* w = Make(c, parent);
        w->setObjectName(name);
        w->setGeometry(c.rect.left, c.rect.top, c.rect.width, c.rect.height);
        w->setEnabled(c.enabled);
        if (c.face != form::TFace::Normal) {
            QFont f = client->font();
            if (c.face == form::TFace::Bold)
                f.setBold(true);
            else if (f.pixelSize() > 0)
                f.setPixelSize(f.pixelSize() - 1); // 7.5 pt against the window's 8
            else
                f.setPointSizeF(7.5);
            w->setFont(f);
        }
        if (anchors && parent == client)
            anchors->Anchor(w, c.anchors);
        made.insert(name, w);
    }
    return made;
}

} // namespace odslift::ui
