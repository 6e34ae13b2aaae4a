/*
 * Builds the frame shared by every wizard page: a fixed 40-pixel white header with a bold title
 * and a hidden subtitle, above a body whose layout subclasses fill. Show loads the bindings from
 * the shown configuration, and Retranslate replaces the title and subtitle when the language has a
 * title phrase.
 */
#include "app/pages/page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/ui_language.h"

namespace krd5::app {

namespace {
constexpr int kHeaderHeight = 40;
}

Page::Page(const PageSpec& spec, PageServices services, QWidget* parent)
    : QWidget(parent),
      spec_(spec),
      services_(std::move(services)),
      bindings_([this] { return configuration_; }, [this] { Q_EMIT edited(); }) {
    const QString name = QLatin1String(spec.name);
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    header_ = new QWidget(this);
    header_->setObjectName(name + QStringLiteral("Header"));
    // Without auto-fill the palette's white window colour would not be painted behind the header.
    header_->setAutoFillBackground(true);
    QPalette p = header_->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    header_->setPalette(p);
    header_->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(12, 0, 12, 0);
    title_ = new QLabel(QLatin1String(spec.caption), header_);
    title_->setObjectName(name + QStringLiteral("Title"));
    QFont f = title_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    title_->setFont(f);
    headerLayout->addWidget(title_, 1);
    subtitle_ = new QLabel(header_);
    subtitle_->setObjectName(name + QStringLiteral("Subtitle"));
    subtitle_->hide();
    headerLayout->addWidget(subtitle_);
    layout->addWidget(header_);

    body_ = new QWidget(this);
    body_->setObjectName(name + QStringLiteral("Body"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(body_, 1);
}

void Page::Show(const Configuration& cfg, const PageOffers&) {
    bindings_.Load(cfg);
}

bool Page::Retranslate() {
    // False when the spec has no title phrase or the language leaves it empty; the designed
    // caption then stays. The subtitle is set even if its phrase is empty.
    if (spec_.titlePhrase == 0) return false;
    const QString text = PhraseShort(spec_.titlePhrase);
    if (text.isEmpty()) return false;
    title_->setText(text);
    subtitle_->setText(PhraseShort(spec_.subtitlePhrase));
    return true;
}

}  // namespace krd5::app
