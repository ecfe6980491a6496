/*
 * Builds the settings tab's lazily made pages: the placeholder gives LazyPagePanel its factory and
 * the text shown when the page cannot be built, and a category page holds only the title header.
 */
#include "settings/lazy_settings_page.h"

#include "app/common/i18n.h"
#include "app/common/page_header.h"

#include <wx/sizer.h>

LazySettingsPagePanel::LazySettingsPagePanel(wxWindow* parent, const wxString& title,
                                             const veldrix::SettingsPageFactory& factory)
    : LazyPagePanel(parent, title, factory, _("Nie udało się utworzyć strony ustawień.")) {}

wxPanel* CreateSettingsCategoryPage(wxWindow* parent, const wxString& title) {
  auto* page = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  veldrix::AddPageHeader(page, sizer, title);
  page->SetSizer(sizer);
  // As a wx child window, the page is destroyed with its parent.
  return page;
}
