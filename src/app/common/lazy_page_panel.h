// The placeholder of a settings-tree page that turns into the page its factory
// builds on the page's first selection, or into a failure text where the factory
// builds none. The settings tab's own lazy pages and the module host's settings
// entries are both one.
#pragma once

#include "app/common/lazy_loadable_panel.h"

#include <wx/panel.h>

namespace veldrix {

class LazyPagePanel : public wxPanel, public ILazyLoadablePanel {
 public:
  // failureText: what the page says where the factory is empty or builds nothing.
  LazyPagePanel(wxWindow* parent, const wxString& title, SettingsPageFactory factory, const wxString& failureText);

  // Builds the page once; a factory that failed is not tried again. A built page
  // that could not read what it shows (an ILazyLoadablePanel not loaded) is asked
  // to read again instead.
  void EnsureLoaded() override;
  // Also false while the built page waits for such a read.
  bool IsLoaded() const override;

  const wxString& GetTitle() const { return title_; }
  // The built page; null before loading or after a failure.
  wxWindow* GetContent() const { return content_; }

 private:
  // The built page's own reading, where it has one.
  ILazyLoadablePanel* ContentReading() const;

  wxString title_;
  SettingsPageFactory factory_;
  wxString failureText_;
  wxWindow* content_ = nullptr;
  bool built_ = false;
};

}  // namespace veldrix
