// The settings page "Pola dodatkowe" of one object type (invoices, articles or
// contractors): the list of active definitions, an editor of one definition, and a
// live preview of all fields in a property grid. Definitions are switched off,
// never deleted; an article field also gets a typed column in the article value
// table. The page opens its own SQLData on the active connection when loaded.
#pragma once

#include "app/common/failure_notice.h"
#include "app/common/lazy_loadable_panel.h"
#include "app/common/unsaved_changes.h"
#include "settings/custom_field.h"

#include <wx/panel.h>

#include <memory>
#include <optional>
#include <vector>

class ISettingsApplication;
class SQLData;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxPropertyGrid;
class wxStaticText;
class wxTextCtrl;

class ArticleCustomFieldsPanel : public wxPanel,
                                 public veldrix::IUnsavedChangesPage,
                                 public veldrix::ILazyLoadablePanel {
 public:
  // Builds the controls with the editor disabled; does not touch the database.
  ArticleCustomFieldsPanel(wxWindow* parent, const wxString& objectType, const wxString& title, bool articleTable,
                           const wxString& valueTable, ISettingsApplication* app);
  ~ArticleCustomFieldsPanel() override;

  // Opens the database, checks the tables and loads the definitions, once they are
  // read: while a read failed (the user told), each call reads again.
  void EnsureLoaded() override;
  // Whether the tables were found, or found missing, and the definitions read.
  bool IsLoaded() const override { return loaded_ && !unread_; }
  int GetEditedId() const { return editedId_; }
  const std::vector<CustomFieldDefinition>& GetDefinitions() const { return definitions_; }
  wxListCtrl* GetList() const { return list_; }
  wxPropertyGrid* GetPreview() const { return preview_; }
  wxStaticText* GetStatusLine() const { return status_; }

  // A saved definition edited, or a new one with a name, that "Zapisz" has not stored.
  bool HasUnsavedChanges() const override;
  bool SaveChanges() override;

 private:
  void BuildControls(const wxString& title);
  void EnableEditor(bool enable);
  // False when the definitions could not be read (the user is told).
  bool LoadDefinitions();
  // Checks the tables until the check answers. False where they are missing (the
  // status line says so, the editor stays locked) or the check failed (the user
  // told, the page unread).
  bool TablesFound();
  // Reads what an unread page lacks; true where the editor then holds what was read.
  bool ReadAgain();
  void NoteReadFailure();
  // The editor emptied and locked, as no definition read is there to edit; the
  // status line says so after `done`, what the last action did.
  void ShowUnread(const wxString& done = wxString());
  void ShowDefinition(const CustomFieldDefinition& definition);
  void ShowDefinitionOf(int id);
  // Selects the row of that definition in the list; none for another id.
  void SelectRowOf(int id);
  // Selects and shows the definition just saved; a new one is found by its key.
  void ShowSaved(const CustomFieldDefinition& definition);
  void SuggestKey();
  CustomFieldDefinition ReadForm() const;
  wxString SelectedTypeCode() const;
  void SelectType(const wxString& code);
  void UpdateOptionsField();
  void RebuildPreview();
  void SetStatus(const wxString& text);
  // The list's columns share its width by what their texts need.
  void FitListColumns();

  void OnDefinitionSelected(wxListEvent& event);
  void OnNameOrGroupChanged(wxCommandEvent& event);
  void OnKeyChanged(wxCommandEvent& event);
  void OnTypeChanged(wxCommandEvent& event);
  void OnPreviewInputChanged(wxCommandEvent& event);
  // A user's edit: "Zapisz" is lit and the preview rebuilt.
  void FormChanged();
  void OnNewField(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnDeactivate(wxCommandEvent& event);
  void PrepareNewField();
  // After a switch-off: the editor starts a new field, the list is read again.
  void ShowSwitchedOff();
  // Before a save, and right after one failed with its commit's fate unknown
  // (later false): learns what became of lostSave_. Stored: the editor holds the
  // stored definition, with what was typed since over it (*typed then updates it).
  // Not known: a box says so, the typing stays; where nothing can tell it, the list
  // shows what is stored and the user decides. A new field typed after the editor
  // moved on goes on as new, an edit of a listed one whatever it learnt. True where
  // the save goes on.
  bool SettleLostField(bool later, CustomFieldDefinition* typed);

  wxString objectType_;
  bool articleTable_;
  wxString valueTable_;
  std::unique_ptr<SQLData> database_;
  std::unique_ptr<CustomFieldStore> store_;
  // A definition list that cannot be read is reported, not shown as no fields.
  veldrix::FailureNotice readFailures_;

  wxListCtrl* list_ = nullptr;
  wxTextCtrl* group_ = nullptr;
  wxTextCtrl* name_ = nullptr;
  wxTextCtrl* key_ = nullptr;
  wxStaticText* column_ = nullptr;
  wxChoice* type_ = nullptr;
  wxTextCtrl* order_ = nullptr;
  wxTextCtrl* options_ = nullptr;
  wxCheckBox* required_ = nullptr;
  wxCheckBox* visible_ = nullptr;
  wxCheckBox* active_ = nullptr;
  wxButton* newButton_ = nullptr;
  wxButton* saveButton_ = nullptr;
  wxButton* deleteButton_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxPropertyGrid* preview_ = nullptr;

  std::vector<CustomFieldDefinition> definitions_;
  // The saved definition in the editor as loaded, and as the editor showed it then:
  // the save writes what the user changed since over what is stored by then.
  CustomFieldDefinition loadedDefinition_;
  CustomFieldDefinition shownDefinition_;
  int editedId_ = 0;
  // A new definition whose save failed with its commit's fate unknown; kept until
  // learnt, whatever the editor takes meanwhile. lostShown_: the editor still holds
  // it, so what is typed over it is an edit of it once it is learnt stored.
  std::optional<CustomFieldLostSave> lostSave_;
  bool lostShown_ = false;
  // The definition chosen in the list, to be shown once the edit in progress is
  // settled; 0 for none.
  int moveId_ = 0;
  // Set while the program fills the editor or moves the list's selection: those
  // events are not the user's.
  bool muted_ = false;
  bool selecting_ = false;
  // loaded_: the tables' check answered; tablesFound_ its answer.
  bool loaded_ = false;
  bool tablesFound_ = false;
  bool unread_ = false;
};
