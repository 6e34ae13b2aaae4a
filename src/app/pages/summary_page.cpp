#include "app/pages/summary_page.h"

#include <QVBoxLayout>

namespace krd5::app {

SummaryPage::SummaryPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
