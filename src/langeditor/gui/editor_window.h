#pragma once
// The language editor's main window: the source language on the left, the destination language
// on the right, row by row; filters, the untranslated switch, hints, new languages and saving.

#include "langeditor/model/language_database.h"

#include <QMainWindow>
#include <filesystem>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace krd5::lexitor {

class EditorPrompts;
class RowsModel;
class RowsTree;
class RowTextDelegate;

inline constexpr const char* kEditorCaption = "Language editor v1.39";
inline constexpr const char* kApplicationTitle = "Language editor";

class EditorWindow : public QMainWindow {
    Q_OBJECT
  public:
    // filePath: comps.txt in the program's folder; read by Start and written by "&Save".
    EditorWindow(std::filesystem::path filePath, EditorPrompts& prompts, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Reads the file, completes its languages and shows them; on a failure the error is shown
    // and the window stays empty.
    void Start();

    LanguageDatabase& Database() { return db_; }
    const std::vector<int>& EditedRows() const { return edited_; }

    // The operations behind the window's controls.
    void SelectSourceLanguage(int language);
    void SelectDestinationLanguage(int language);
    void FilterRows(bool byDestination, const QString& filter);
    void ApplyUntranslatedFilter();
    void OpenHintEditor(int destinationRow);
    void ShowNewLanguageDialog();
    bool Save();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildWindow();
    void FillLanguageLists(int source, int destination);
    bool StoreEdit(int row, const QString& text);
    void BeginRowEdit(int row);
    void EndRowEdit(int row);
    // Writes the file; on a failure says why, beginning with notSaved.
    bool WriteFile(const QString& notSaved);
    // The row of a line of the file; -1 when no row shows it.
    int RowOf(const LineOrigin& origin) const;
    void SetDialogOpen(bool open);
    void ShowError(const QString& text, const QString& details = {});
    QString LanguageName(int language) const;

    std::filesystem::path filePath_;
    EditorPrompts& prompts_;
    LanguageDatabase db_;
    bool loaded_ = false;
    std::vector<int> edited_;

    QSplitter* splitter_ = nullptr;
    QComboBox* sourceList_ = nullptr;
    QComboBox* destinationList_ = nullptr;
    RowsTree* sourceTree_ = nullptr;
    RowsTree* destinationTree_ = nullptr;
    RowsModel* sourceModel_ = nullptr;
    RowsModel* destinationModel_ = nullptr;
    RowTextDelegate* textDelegate_ = nullptr;
    QLineEdit* sourceFilter_ = nullptr;
    QLineEdit* destinationFilter_ = nullptr;
    QCheckBox* untranslated_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QRadioButton* compsForKrd2_ = nullptr;
    QRadioButton* compsForKrd3_ = nullptr;
    bool syncing_ = false;
};

}  // namespace krd5::lexitor
