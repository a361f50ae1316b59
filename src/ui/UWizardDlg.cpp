/*
 * Draws the wizard step strip and builds the shared page frame: the strip on the left, and a work
 * layout and a button row on the right. Back and Next forward to the OnBack and OnNext callbacks.
 * Cancel, Escape and the window's close request all go through close(), so closeEvent is the one
 * place that asks OnCloseQuery, saves the geometry under the single "Wizard" key and raises
 * OnClose. FQuiet suppresses both callbacks for CloseQuietly, and FPlaced keeps showEvent from
 * overriding a place set by PlaceLike.
 */
#include "ui/UWizardDlg.h"

#include "ui/UWindowSettings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
const char* const GeometryKey = "Wizard";
}

TStepStrip::TStepStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("wimg1");
    setFixedWidth(137);
    setEnabled(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStepStrip::SetSteps(const TStepCaptions& steps, int current) {
    FSteps = steps;
    FCurrent = current;
    update();
}

void TStepStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0x10, 0x2a, 0x52));
    p.fillRect(rect(), g);
    QFont base("Tahoma");
    base.setPixelSize(13);
    // Each step takes 48 pixels: an 18-pixel caption line numbered from 1, then a smaller 16-pixel
    // comment line indented beneath it.
    int y = 24;
    for (int i = 0; i < static_cast<int>(FSteps.size()); ++i) {
        QFont f = base;
        f.setBold(i == FCurrent);
        p.setFont(f);
        p.setPen(i == FCurrent ? QColor(Qt::white) : QColor(0xc8, 0xd4, 0xe8));
        p.drawText(QRect(12, y, width() - 16, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString("%1. %2").arg(i + 1).arg(QString::fromStdString(FSteps[i].first)));
        QFont c = base;
        c.setPixelSize(11);
        c.setBold(i == FCurrent);
        p.setFont(c);
        p.drawText(QRect(26, y + 18, width() - 30, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(FSteps[i].second));
        y += 48;
    }
}

TWizardDlg::TWizardDlg(const char* name, QWidget* parent) : QDialog(parent) {
    setObjectName(name);
    setWindowTitle("Wizard Dlg");
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FStepImage = new TStepStrip(this);
    outer->addWidget(FStepImage);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(10, 10, 10, 10);
    FWork = new QVBoxLayout;
    right->addLayout(FWork, 1);
    FButtons = new QHBoxLayout;
    FButtons->addStretch(1);
    right->addLayout(FButtons);
    outer->addLayout(right, 1);
    resize(624, 442);
}

TWizardDlg::~TWizardDlg() = default;

QPushButton* TWizardDlg::AddButton(const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Auto-default is off, so a focused button does not take Enter; keyPressEvent sends Enter to
    // Next instead.
    b->setAutoDefault(false);
    FButtons->addWidget(b);
    return b;
}

void TWizardDlg::AddNavigationButtons() {
    QPushButton* back = AddButton("btnBack", "Back");
    connect(back, &QPushButton::clicked, this, [this] {
        if (OnBack) OnBack(this);
    });
    QPushButton* next = AddButton("btnNext", "Next");
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] {
        if (OnNext) OnNext(this);
    });
    QPushButton* cancel = AddButton("btnCancel", "Cancel");
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
}

void TWizardDlg::SetSteps(const TStepCaptions& steps, int index) {
    FStepImage->SetSteps(steps, index);
    // An index outside the list still reaches the strip but leaves the window title as it was.
    if (index >= 0 && index < static_cast<int>(steps.size()))
        setWindowTitle(QString::fromStdString(steps[static_cast<size_t>(index)].first));
}

void TWizardDlg::HideBackButton() {
    if (auto* b = findChild<QPushButton*>("btnBack")) b->setVisible(false);
}

void TWizardDlg::CloseQuietly() {
    // The flag is set only while close() runs, because close() delivers closeEvent before
    // returning. A later ordinary close raises OnClose again.
    FQuiet = true;
    close();
    FQuiet = false;
}

void TWizardDlg::closeEvent(QCloseEvent* e) {
    // When OnCloseQuery answers false, the event is ignored: the page stays open and no geometry
    // is saved.
    if (!FQuiet && OnCloseQuery && !OnCloseQuery(this)) {
        e->ignore();
        return;
    }
    SaveWindowGeometry(this, GeometryKey);
    e->accept();
    if (!FQuiet && OnClose) OnClose(this);
}

void TWizardDlg::PlaceLike(const QWidget* other) {
    setGeometry(other->geometry());
    FPlaced = true;
}

void TWizardDlg::showEvent(QShowEvent* e) {
    // The stored geometry is applied only on the first show, and only when PlaceLike has not
    // placed the page already.
    if (!FPlaced) RestoreWindowGeometry(this, GeometryKey);
    FPlaced = true;
    QDialog::showEvent(e);
}

void TWizardDlg::hideEvent(QHideEvent* e) {
    // Spontaneous hides come from the window system and are skipped; a hide done by code saves the
    // size.
    if (!e->spontaneous()) SaveWindowGeometry(this, GeometryKey);
    QDialog::hideEvent(e);
}

void TWizardDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        auto* next = findChild<QPushButton*>("btnNext");
        if (next && next->isVisible() && next->isEnabled()) next->click();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        auto* cancel = findChild<QPushButton*>("btnCancel");
        auto* closeButton = findChild<QPushButton*>("btnClose");
        // Cancel is tried without the visible and enabled checks that Next gets. A Close button is
        // used only when there is no Cancel and it is enabled.
        if (cancel) cancel->click();
        else if (closeButton && closeButton->isEnabled()) closeButton->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TWizardDlg::reject() {
    // Escape and the window system's close request end up here: close the
    // page like Cancel does, so that OnClose runs.
    close();
}

void TWizardDlg::RaiseMissing(const char* name) const {
    // The message names the control and this page's object name, for example "Can not find
    // 'btnNext' in '<page>'".
    throw std::runtime_error(std::string("Can not find '") + name + "' in '" + objectName().toStdString() + "'");
}
