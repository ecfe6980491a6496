// One module's entry in the program's settings tree: a placeholder until the
// entry is first selected, then the real page built by its factory (the module's
// settings form or XRC settings page). The settings tab calls EnsureLoaded.
#pragma once

#include "app/common/lazy_page_panel.h"

namespace veldrix {

// Shows "Nie udało się utworzyć strony ustawień modułu." where the factory builds
// no page.
class PluginLazySettingsPanel : public LazyPagePanel {
 public:
  PluginLazySettingsPanel(wxWindow* parent, const wxString& title, SettingsPageFactory factory);
};

}  // namespace veldrix
