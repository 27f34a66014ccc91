// The texts the backup job shows, in the runtime's encoding.
#pragma once

#include <string>

struct BackupTexts {
    std::string refusal;          // job file in use (two lines, CR LF between)
    std::string confirmation;     // question of the confirmation box
    std::string titleStart;       // "Datensicherung von "
    std::string towards;          // " nach "
    std::string done;             // " erledigt."
    std::string cancelled;        // cancelled at the confirmation
    std::string failed;           // " fehlgeschlagen! (Rückgabewert "
    std::string notStarted;       // " fehlgeschlagen! (ROBOCOPY.exe konnte nicht gestartet werden)"
    std::string noTarget;         // the job names no target root folder
    std::string mixedLineEnds;    // a line of the job still holds a line end
    std::string controlCharacter; // a line holds a control character
    std::string emptyFirstLine;   // the job's first line is empty
    std::string headerLine;       // the section's header line holds more than "[n]"
    std::string cut;              // the job is cut off at byte 3000
    std::string incomplete;       // " unvollständig: nicht alles wurde kopiert! (Rückgabewert "
    std::string notRun;           // " nicht gestartet: "
    std::string folder;           // "Ordner "
    std::string targetRoot;       // "Zielordner "
    std::string rootMissing;      // the target root is not there (a disk not connected?)
    std::string notMade;          // a target folder is not there and could not be made
    std::string isLink;           // a target folder is a link, not a folder of its own
    std::string aWochentage[8];

    // Job lines and sections that are not run; "%" stands for a header such as "[3]".
    std::string quote;            // a folder line or the file selection holds a quote
    std::string encoding;         // the job file is not in the expected encoding
    std::string headerInJob;      // whole message: a single job's line is a header
    std::string firstHeaderLater; // whole message: "[1]" not at the start of the file
    std::string inSection;        // " (Abschnitt %)" after the job's name
    std::string noNextHeader;     // the section's closing header is missing
    std::string wrongNextHeader;  // another number follows the section (gap, doubled)
    std::string outOfOrder;       // the section's own number is out of order
    std::string endInsideLine;    // the next header stands inside a line
};

// Available once prepareBackupJobConstants() has run.
const BackupTexts& backupTexts();
