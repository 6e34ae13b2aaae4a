#include "app/pages/phrases_page.h"

#include <QVBoxLayout>

namespace krd5::app {

PhrasesPage::PhrasesPage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
