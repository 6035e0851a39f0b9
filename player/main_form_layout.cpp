// TMainForm: the controls and their places.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "player/main_form.h"
#include "player/search_kinds.h"
#include "player/text_controls.h"

namespace doruzudo {

namespace {

// Names a control: its objectName and the accessible name of its caption.
template <typename W>
W* named(W* widget, const char* objectName, const QString& accessibleName) {
  // The object name is what findChild looks up in the tests, so it is kept ASCII and unique; the
  // accessible name is also the caption text that layOutRange shows.
  widget->setObjectName(QString::fromLatin1(objectName));
  widget->setAccessibleName(accessibleName);
  return widget;
}

// A caption above a control, tied to it for the keyboard and screen readers.
QLabel* captionFor(const QString& text, QWidget* control) {
  // setBuddy hands keyboard focus from the label to the control and lets screen readers announce
  // the label with it; the label has no parent until a layout places it.
  auto* label = new QLabel(text);
  label->setBuddy(control);
  return label;
}

QDateEdit* dateEdit(const char* name, const QString& caption) {
  // Shown as day/month/year, so 25 March 2026 reads 25/03/2026; the popup calendar lets a date be
  // picked instead of typed.
  auto* edit = named(new QDateEdit, name, caption);
  edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  edit->setCalendarPopup(true);
  return edit;
}

// Hours and minutes, "  :  " when empty.
QLineEdit* timeEdit(const char* name, const QString& caption) {
  auto* edit = named(new QLineEdit, name, caption);
  // In the mask, 0 is an optional digit, 9 a required one, and the blank after the semicolon is a
  // space: the hour may have one or two digits but both minute digits are required, so "08:  " is
  // not acceptable input.
  edit->setInputMask(QStringLiteral("09:99; "));
  edit->setFixedWidth(52);
  return edit;
}

// A group holding a range: the first and last editors side by side under
// their captions (their accessible names).
void layOutRange(QGroupBox* group, QWidget* first, QWidget* last) {
  // The grid is installed on the group, which then owns it and the widgets placed in it; row 0
  // holds the captions and row 1 the editors, so each caption sits straight above its editor.
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(1);
  // The caption text is read from the accessible name, so both editors must be named before this
  // is called; an editor with no accessible name gets an empty caption.
  grid->addWidget(captionFor(first->accessibleName(), first), 0, 0);
  grid->addWidget(captionFor(last->accessibleName(), last), 0, 1);
  grid->addWidget(first, 1, 0);
  grid->addWidget(last, 1, 1);
}

// Telefone, Data Inicial, Hora Inicial, Duração, Campanha: wide enough for
// their values in bold.
constexpr int kColumnWidths[] = {109, 90, 77, 69, 158};

}  // namespace

void TMainForm::buildPlayerPage(QWidget* page) {
  // The page holds one group box, and everything below is stacked in its column from top to
  // bottom: the kind row, the filter groups, the buttons, the grid and the comment.
  auto* panel = new QGroupBox(QStringLiteral("Pesquisar - Reproduzir"));
  panel->setObjectName(QStringLiteral("gbPesquisa"));
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(4, 4, 4, 4);
  pageLayout->addWidget(panel);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(6, 4, 6, 6);
  column->setSpacing(4);

  // The search kind and the heard filter.
  const QString kindCaption = QStringLiteral("Selecione a Pesquisa");
  // The items come from searchKindCaptions in its order; the tests select a search by casting a
  // RecordingSearchKind to the combo index, so that list and the enum must stay in the same order.
  cbSelcRelat_ = named(new QComboBox, "cbSelcRelat", kindCaption);
  cbSelcRelat_->addItems(searchKindCaptions());
  cbTdLigacoes_ = named(new QCheckBox(QStringLiteral("Todas Mensagens")), "cbTdLigacoes",
                        QStringLiteral("Todas Mensagens"));
  cbEntrada_ = named(new QCheckBox(QStringLiteral("Não Ouvidas")), "cbEntrada",
                     QStringLiteral("Não Ouvidas"));
  cbSaida_ = named(new QCheckBox(QStringLiteral("Ouvidas")), "cbSaida", QStringLiteral("Ouvidas"));
  auto* kindBox = new QGroupBox(kindCaption);
  auto* kindLayout = new QHBoxLayout(kindBox);
  kindLayout->setContentsMargins(6, 2, 6, 4);
  kindLayout->addWidget(cbSelcRelat_);
  auto* heard = new QGroupBox(QStringLiteral("Mensagens"));  // the three exclude each other
  auto* heardLayout = new QHBoxLayout(heard);
  heardLayout->setContentsMargins(6, 2, 6, 4);
  // Auto-exclusive check boxes under the same parent behave like radio buttons: checking one
  // unchecks the others, and clicking the checked one leaves it checked.
  for (QCheckBox* box : {cbTdLigacoes_, cbEntrada_, cbSaida_}) {
    box->setAutoExclusive(true);
    heardLayout->addWidget(box);
  }
  // Auto-exclusivity checks nothing by itself, so one box is checked here to start on all
  // messages.
  cbTdLigacoes_->setChecked(true);
  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(kindBox);
  // Stretch 1 gives the heard group the spare width; the kind group keeps its natural size.
  kindRow->addWidget(heard, 1);
  column->addLayout(kindRow);

  // The filter groups.
  gbData_ = named(new QGroupBox(QStringLiteral("Data")), "gbData", QStringLiteral("Data"));
  Data_ = dateEdit("Data", QStringLiteral("Data Inicial"));
  Data1_ = dateEdit("Data1", QStringLiteral("Data Final"));
  layOutRange(gbData_, Data_, Data1_);

  gbHora_ = named(new QGroupBox(QStringLiteral("Hora")), "gbHora", QStringLiteral("Hora"));
  Hora_ = timeEdit("Hora", QStringLiteral("Hora Inicial"));
  Hora1_ = timeEdit("Hora1", QStringLiteral("Hora Final"));
  layOutRange(gbHora_, Hora_, Hora1_);

  gbTel_ = named(new QGroupBox(QStringLiteral("Texto")), "gbTel", QStringLiteral("Texto"));
  // The text editor and its caption start empty: neither a caption nor an accessible name is set
  // here.
  edVariavel_ = named(new UpperCaseEdit, "edVariavel", QString());
  lbVariavel_ = captionFor(QString(), edVariavel_);
  lbVariavel_->setObjectName(QStringLiteral("lbVariavel"));
  auto* text = new QVBoxLayout(gbTel_);
  text->setContentsMargins(6, 2, 6, 4);
  text->setSpacing(1);
  text->addWidget(lbVariavel_);
  text->addWidget(edVariavel_);
  // Retaining the size when hidden keeps the text group's space in the row, so hiding it does not
  // make the date and time groups widen.
  QSizePolicy keepPlace = gbTel_->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  gbTel_->setSizePolicy(keepPlace);

  auto* filters = new QHBoxLayout;
  filters->addWidget(gbData_);
  filters->addWidget(gbHora_);
  // gbTel_ gets stretch 1, so the text editor takes the width left over by the two range groups.
  filters->addWidget(gbTel_, 1);
  column->addLayout(filters);

  // The buttons and the row count.
  Button1_ =
      named(new QPushButton(QStringLiteral("Pesquisa")), "Button1", QStringLiteral("Pesquisa"));
  Button5_ =
      named(new QPushButton(QStringLiteral("Atualizar")), "Button5", QStringLiteral("Atualizar"));
  Button1_->setDefault(true);
  const QString countCaption = QStringLiteral("Quantidade de Mensagens Selecionadas:");
  // The label itself shows only the count; its accessible name adds the caption, which sits on a
  // separate unnamed label, with the starting count of 0.
  lbGrava_ = named(new QLabel(QStringLiteral("0")), "lbGrava", countCaption + QStringLiteral(" 0"));
  lbGrava_->setMinimumWidth(60);
  auto* actions = new QHBoxLayout;
  actions->addWidget(Button1_);
  actions->addWidget(Button5_);
  // The stretch pushes the count and its caption to the right edge, away from the two buttons.
  actions->addStretch(1);
  actions->addWidget(new QLabel(countCaption));
  actions->addWidget(lbGrava_);
  column->addLayout(actions);

  // The result.
  DBGrid2_ = named(new QTableView, "DBGrid2", QStringLiteral("Gravações"));
  // model_ is a member of the form; setModel does not hand it over, and the view keeps only a
  // pointer to it.
  DBGrid2_->setModel(&model_);
  // Whole rows, one at a time, with no in-place editing: the grid is only for choosing a row.
  DBGrid2_->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid2_->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid2_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid2_->setAlternatingRowColors(true);
  DBGrid2_->setWordWrap(false);
  // Row numbers are hidden, and every row is fixed at 19 pixels high, so rows cannot be resized by
  // dragging.
  DBGrid2_->verticalHeader()->setVisible(false);
  DBGrid2_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid2_->verticalHeader()->setDefaultSectionSize(19);
  DBGrid2_->horizontalHeader()->setHighlightSections(false);
  // Widths are set by position on as many columns as the array holds.
  for (int c = 0; c < static_cast<int>(std::size(kColumnWidths)); ++c) {
    DBGrid2_->setColumnWidth(c, kColumnWidths[c]);
  }
  // The last column fills whatever width is left after the others.
  DBGrid2_->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(DBGrid2_, 1);

  // The comment.
  const QString commentCaption = QStringLiteral("Comentários sobre a gravação");
  mComent_ = named(new UpperCaseMemo, "mComent", commentCaption);
  // The fixed height of 48 pixels keeps the memo to a few lines; with tabChangesFocus, Tab leaves
  // the memo instead of typing a tab character.
  mComent_->setFixedHeight(48);
  mComent_->setTabChangesFocus(true);
  Button4_ = named(new QPushButton(QStringLiteral("Grava Comentários")), "Button4",
                   QStringLiteral("Grava Comentários"));
  // It starts disabled, since nothing is pending in the memo when the page is built.
  Button4_->setEnabled(false);
  Button2_ =
      named(new QPushButton(QStringLiteral("Exportar")), "Button2", QStringLiteral("Exportar"));
  auto* memo = new QVBoxLayout;
  memo->setSpacing(1);
  memo->addWidget(captionFor(commentCaption, mComent_));
  memo->addWidget(mComent_);
  auto* memoButtons = new QVBoxLayout;
  // The stretch above pushes both buttons down to the bottom of their column, level with the
  // memo's bottom.
  memoButtons->addStretch(1);
  memoButtons->addWidget(Button4_);
  memoButtons->addWidget(Button2_);
  auto* comment = new QHBoxLayout;
  // The memo column takes the spare width; the buttons keep their natural size.
  comment->addLayout(memo, 1);
  comment->addLayout(memoButtons);
  column->addLayout(comment);
}

void TMainForm::buildSettingsPage(QWidget* page) {
  const QString recordingsCaption = QStringLiteral("Selecione o diretório das gravações");
  const QString databaseCaption = QStringLiteral("Local do Bando de Dados");
  // Both folder editors share this lambda: it asks the dialogs service for a folder, starting from
  // the editor's current text, and returns whatever the dialog gives back.
  auto browse = [this](const QString& current) {
    return services_.dialogs->chooseFolder(this, QStringLiteral("Selecione o Diretório"), current);
  };
  // Each editor uses the same caption as its group box title and as its accessible name.
  edPathGrava_ = named(new FolderEdit(browse), "edPathGrava", recordingsCaption);
  PathBd_ = named(new FolderEdit(browse), "PathBd", databaseCaption);
  BitBtn1_ =
      named(new QPushButton(QStringLiteral("Conectar")), "BitBtn1", QStringLiteral("Conectar"));

  auto* recordings = new QGroupBox(recordingsCaption);
  auto* recordingsLayout = new QVBoxLayout(recordings);
  recordingsLayout->addWidget(edPathGrava_);
  auto* database = new QGroupBox(databaseCaption);
  auto* databaseLayout = new QHBoxLayout(database);
  // The database path takes the spare width beside the Conectar button.
  databaseLayout->addWidget(PathBd_, 1);
  databaseLayout->addWidget(BitBtn1_);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(recordings);
  layout->addWidget(database);
  // The final stretch keeps both groups at the top of the page instead of spreading them down it.
  layout->addStretch(1);
}

}  // namespace doruzudo
