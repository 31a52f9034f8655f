/*
 * Turns a PassReport, and for a save its read-back report, into the sentences the Load and Save
 * boxes show. DescribePassFailure builds the clause they share. It chooses the sentence by outcome
 * and, for a missing reply, by the fault. It appends the row's key when the report names a row the
 * table holds. The other functions wrap that clause in the box text for each way a load or save
 * can end.
 */
#include "config/ConfigTransfer.h"

QString DescribePassFailure(const PassReport& report) {
    QString where;
    // The commit names no row, and a row the table lacks adds nothing, so in those cases the
    // clause has no "at" part.
    if (report.stoppedAt) {
        if (const ParamEntry* row = ParamAt(report.stoppedAt->group, report.stoppedAt->row))
            where = QStringLiteral(" at \"%1\"").arg(QString::fromUtf8(row->key));
    }
    switch (report.outcome) {
    case PassOutcome::Complete: return QString();
    case PassOutcome::SendFailed:
        return QStringLiteral("a request could not be sent%1 (error %2)").arg(where).arg(report.code);
    case PassOutcome::RequestRefused:
        return QStringLiteral("the value%1 is too long to send or holds a line break").arg(where);
    case PassOutcome::Cancelled: return QStringLiteral("the transfer was cancelled%1").arg(where);
    // A missing reply falls through to the second switch, which picks its sentence by the reply
    // fault.
    case PassOutcome::Unanswered: break;
    }
    switch (report.replyFault) {
    case ReplyFault::Closed: return QStringLiteral("the unit closed the connection%1").arg(where);
    case ReplyFault::TimedOut: return QStringLiteral("the unit stopped answering%1").arg(where);
    case ReplyFault::TooLong: return QStringLiteral("the unit's reply%1 was too long").arg(where);
    // These faults have no sentence of their own and get the general one below.
    case ReplyFault::ReceiveFailed:
    case ReplyFault::Cancelled:
    case ReplyFault::None: break;
    }
    return QStringLiteral("a reply could not be received%1").arg(where);
}

QString LoadFailureText(const PassReport& report) {
    return QStringLiteral("The configuration could not be read from Vantor: %1.\n\nThe pages still show what they "
                          "showed before.")
        .arg(DescribePassFailure(report));
}

QString SaveFailureText(const PassReport& report) {
    QString text = QStringLiteral("The configuration was not saved to Vantor: %1.").arg(DescribePassFailure(report));
    // The note is added only when rows went out without a commit; a refused pass sent nothing, so
    // the unit was not touched and the note is left out.
    if (report.requestsSent > 0 && !report.commitSent)
        text += QStringLiteral("\n\nThe unit did not take over the new values.");
    return text;
}

QString SaveCancelledText() {
    return QStringLiteral("The save was cancelled before Vantor was told to take over the new values: nothing was "
                          "applied, and the unit keeps its configuration.");
}

QString SaveNotCheckedText(const PassReport& save, const ReadBackReport& check, bool skipped) {
    const QString commit = save.commitAnswered
                               ? QStringLiteral("it accepted the commit")
                               : QStringLiteral("it was told to take them over (it closed the connection without "
                                                "answering, as it does when it restarts)");
    // A skipped check is named first, then a failed connection; otherwise the read-back pass's own
    // failure is described.
    const QString why = skipped           ? QStringLiteral("the check was skipped")
                        : check.connected ? DescribePassFailure(check.pass)
                                          : QStringLiteral("no connection could be made");
    return QStringLiteral("The configuration was sent to Vantor and %1, but it could not be read back to check "
                          "what the unit kept: %2.\n\nLoad the configuration once the unit is back to see what "
                          "it holds.")
        .arg(commit, why);
}

QString SaveNotTakenText(const ReadBackReport& check) {
    QString text = QStringLiteral("Vantor did not take over every value sent:\n");
    // One line per row that the unit holds differently from what was sent.
    for (const RowMismatch& m : check.mismatches) text += QStringLiteral("\n") + QString::fromStdString(DescribeMismatch(m));
    return text + QStringLiteral("\n\nThe pages now show the values the unit holds.");
}
