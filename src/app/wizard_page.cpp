/*
 * Lays out one wizard page with fixed geometry: an 800-pixel white header holding a bold title and
 * a hidden subtitle, and a body below it for the page's controls. The phrase numbers are only
 * stored, for callers that fill in the texts; the constructor sets no text.
 */
#include "app/wizard_page.h"

#include <QLabel>

namespace krd5::app {

namespace {
constexpr int kHeaderHeight = 40;
}

WizardPage::WizardPage(const QString& name, int titlePhrase, int subtitlePhrase, QWidget* parent)
    : QWidget(parent), titlePhrase_(titlePhrase), subtitlePhrase_(subtitlePhrase) {
    setObjectName(name);
    header_ = new QWidget(this);
    header_->setObjectName(name + QStringLiteral("Header"));
    header_->setAutoFillBackground(true);
    QPalette p = header_->palette();
    // White is the Window role; with autoFillBackground set, the header paints that colour behind
    // the title.
    p.setColor(QPalette::Window, Qt::white);
    header_->setPalette(p);
    header_->setGeometry(0, 0, 800, kHeaderHeight);
    title_ = new QLabel(header_);
    title_->setObjectName(name + QStringLiteral("Title"));
    QFont f = title_->font();
    f.setBold(true);
    // Three points larger than the label's default font.
    f.setPointSize(f.pointSize() + 3);
    title_->setFont(f);
    title_->setGeometry(12, 0, 770, kHeaderHeight);
    subtitle_ = new QLabel(header_);
    subtitle_->setObjectName(name + QStringLiteral("Subtitle"));
    subtitle_->hide();
    body_ = new QWidget(this);
    body_->setObjectName(name + QStringLiteral("Body"));
    // The body starts at y = 41, one pixel below the 40-pixel header, and is 540 pixels tall.
    body_->setGeometry(0, kHeaderHeight + 1, 800, 540);
}

}  // namespace krd5::app
