/*
 * Holds every text the backup job shows in one file-local BackupTexts, filled by
 * prepareBackupJobConstants through rt::text and handed out read-only by backupTexts. Until
 * prepareBackupJobConstants has run, every field is an empty string. Texts that begin with a blank
 * follow a job name built elsewhere, and a "%" in a text is later replaced by a header such as
 * "[3]".
 */
#include "app/backup_texts.hpp"

#include "app/procedures.hpp"
#include "runtime/text.hpp"

namespace {
// The single instance behind backupTexts(); only prepareBackupJobConstants writes to it.
BackupTexts texts;
} // namespace

const BackupTexts& backupTexts() {
    return texts;
}

void prepareBackupJobConstants() {
    using rt::text;
    // The refusal is the only text split over two lines, joined by CR and LF.
    texts.refusal = text("Es ist bereits ein SicherungsJob offen!") + rt::CHR(13) + rt::CHR(10) +
                    text("Bitte zuerst schließen, dann nochmal versuchen!");
    texts.confirmation = text("durchführen mit <JA>  -  abbrechen mit <NEIN>/<Esc>");
    texts.titleStart = text("Datensicherung von ");
    texts.towards = text(" nach ");
    texts.done = text(" erledigt.");
    texts.cancelled = text("Datensicherung vor dem Start abgebrochen!");
    texts.failed = text(" fehlgeschlagen! (Rückgabewert ");
    texts.notStarted = text(" fehlgeschlagen! (ROBOCOPY.exe konnte nicht gestartet werden)");
    texts.noTarget = text(" nicht gestartet: kein Zielordner angegeben!");
    texts.mixedLineEnds = text(" nicht gestartet: gemischte Zeilenenden im Auftrag!");
    texts.controlCharacter = text(" nicht gestartet: Steuerzeichen im Auftrag!");
    texts.emptyFirstLine = text(" nicht gestartet: erste Zeile des Auftrags ist leer!");
    texts.headerLine = text(" nicht gestartet: weiterer Text in der Kopfzeile des Abschnitts!");
    texts.cut = text(" nicht gestartet: Auftrag nach 3000 Bytes abgeschnitten!");
    texts.quote =
        text(" nicht gestartet: Anführungszeichen in einem Ordner oder in der Dateiauswahl!");
    texts.encoding = text(" nicht gestartet: unlesbare Zeichen im Auftrag, die Auftragsdatei "
                          "ist nicht in der erwarteten Kodierung gespeichert!");
    // headerInJob and firstHeaderLater are whole messages with no job name in front, because they
    // refuse the job list as a whole.
    texts.headerInJob = text("Datensicherung nicht gestartet: Kopfzeile % im Auftrag, aber "
                             "keine Kopfzeile [1] am Anfang der Auftragsdatei!");
    texts.firstHeaderLater =
        text("Datensicherung nicht gestartet: Kopfzeile [1] nicht am Anfang der Auftragsdatei!");
    // inSection goes between the job name and the reason, so "[2]" for "%" gives " (Abschnitt [2])
    // nicht gestartet: ...".
    texts.inSection = text(" (Abschnitt %)");
    texts.noNextHeader = text(" nicht gestartet: keine Kopfzeile % nach dem Abschnitt!");
    texts.wrongNextHeader =
        text(" nicht gestartet: auf den Abschnitt folgt die Kopfzeile % statt der nächsten!");
    texts.outOfOrder =
        text(" nicht gestartet: Abschnittsnummer außer der Reihe, an dieser Stelle erwartet: %!");
    texts.endInsideLine =
        text(" nicht gestartet: Kopfzeile % mitten in einer Zeile des Abschnitts!");
    texts.incomplete = text(" unvollständig: nicht alles wurde kopiert! (Rückgabewert ");
    texts.notRun = text(" nicht gestartet: ");
    texts.folder = text("Ordner ");
    texts.targetRoot = text("Zielordner ");
    texts.rootMissing = text(" nicht gefunden (Laufwerk nicht angeschlossen?)!");
    texts.notMade = text(" fehlt und konnte nicht angelegt werden!");
    texts.isLink = text(" ist ein Verweis auf einen anderen Ort, kein eigener Ordner!");
    // "Samstag" stands at both index 0 and index 7, so that KOPIEREN, which looks one index back
    // while Ctrl is held, gets "Samstag" as the day before "Sonntag" at index 1.
    const char* names[8] = {"Samstag",  "Sonntag",    "Montag",  "Dienstag",
                            "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    for (int i = 0; i < 8; ++i) {
        texts.aWochentage[i] = text(names[i]);
    }
}
