// The browser's search kinds: their captions in the list `cbSelcRelat`, which
// filter groups each one uses, and the search built from what the filter
// controls hold.
//
// Pure functions; thread-safe.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "common/call_database.h"
#include "common/status.h"

namespace doruzudo {

// The captions of the list, in the order of RecordingSearchKind.
QStringList searchKindCaptions();

// What the filter groups show for a kind.
struct SearchLayout {
  bool dateEnabled = false;  // gbData
  bool timeEnabled = false;  // gbHora
  bool textShown = false;    // gbTel
  QString textLabel;         // lbVariavel
};
SearchLayout searchLayout(RecordingSearchKind kind);

// What the filter controls hold when "Pesquisa" is pressed.
struct SearchInputs {
  int kind = -1;  // index in the list; -1: none selected
  QDate fromDate, toDate;
  QString fromTime, toTime;  // "HH:MM" as typed in the masked fields
  QString text;
  HeardFilter heard = HeardFilter::All;
};

// The search for the inputs: the start time is taken from its first second
// (":00"), the end time to its last (":59"). Fails with the message to show
// when no kind is selected or a time the kind needs is incomplete.
Result<RecordingSearch> searchFor(const SearchInputs& inputs);

// The messages of a refused search.
inline const QString kNoKindMessage = QStringLiteral("Selecione um tipo de Relatório.");
inline const QString kBadTimeMessage =
    QStringLiteral("Hora inválida: preencha a Hora Inicial e a Hora Final (HH:MM).");

}  // namespace doruzudo
