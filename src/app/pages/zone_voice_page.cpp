#include "app/pages/zone_voice_page.h"

#include <QVBoxLayout>

namespace krd5::app {

ZoneVoicePage::ZoneVoicePage(QWidget* parent) : Page(kSpec, parent) {
    bodyLayout()->addStretch(1);
}

}  // namespace krd5::app
