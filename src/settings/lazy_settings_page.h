// The settings tab's own pages whose content is built on first selection: a
// placeholder that turns into the page a SettingsPageFactory builds, and the plain
// category pages of the tree's top nodes.
#pragma once

#include "app/common/lazy_page_panel.h"

// Shows "Nie udało się utworzyć strony ustawień." where the factory is empty or
// returns null.
class LazySettingsPagePanel : public veldrix::LazyPagePanel {
 public:
  LazySettingsPagePanel(wxWindow* parent, const wxString& title, const veldrix::SettingsPageFactory& factory);
};

// A page holding only the page header with the title.
wxPanel* CreateSettingsCategoryPage(wxWindow* parent, const wxString& title);
