/*
 * Builds a module's settings-tree entry as a LazyPagePanel whose factory builds the page later,
 * with the module-specific failure text.
 */
#include "plugins/plugin_lazy_settings_panel.h"

#include "app/common/i18n.h"

#include <utility>

namespace veldrix {

PluginLazySettingsPanel::PluginLazySettingsPanel(wxWindow* parent, const wxString& title,
                                                 SettingsPageFactory factory)
    : LazyPagePanel(parent, title, std::move(factory), _("Nie udało się utworzyć strony ustawień modułu.")) {}

}  // namespace veldrix
