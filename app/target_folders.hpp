// The target subfolder of a run: which one, making it, and the mark that the month's
// backup is under way.
//
// The month's backup counts as made only once a copy into the month folder succeeded.
// Before the month folder is made, an empty folder beside it, named after the month with
// "-unvollstaendig" ("202611-unvollstaendig"), marks the month's backup as under way; it
// is removed only after a complete copy. A run that finds the month folder with its mark
// takes the month folder again (the copy is incremental, so this completes it), whatever
// ended the earlier run: a cancel, a failed copy, a signal, a power cut. Both folders are
// made and removed through the command interpreter, as the month folder always was.
#pragma once

#include <string>

// The name of the mark beside the month folder: only digits, letters and "-", the same
// in every code page and never special to the command interpreter.
std::string monthUnderWayName(const std::string& cMonat);

struct TargetChoice {
    std::string cZiel;          // "\" and the target subfolder's name
    bool monthUnderWay = false; // the target is the month folder, still to be completed
    bool markMade = true;       // its mark was there before the month folder was made
};

// Chooses the target subfolder under the root and makes what is missing of it: a month
// folder that is not there yet (its mark first), else the month folder again while its
// mark is there, else the weekday folder (made when missing). Whether the making
// succeeded is told by targetProblem.
TargetChoice chooseTarget(const std::string& root, const std::string& cMonat,
                          const std::string& cWochentag);

// Why the copy must not go into root + cZiel, as the end of the job's message (" nicht
// gestartet: ..."); empty when it may. Looked at where the folder is used: before the
// question and again just before the copy, since the folder can be swapped meanwhile.
// A link (on Windows any reparse point, a junction too) is refused, as is a folder that
// is not there (a target root that is missing, or on a disk that is not mounted, or a
// folder that could not be made, the month's mark among them). A mark that is gone later
// is no reason: another run of the same job completed the month meanwhile.
std::string targetProblem(const TargetChoice& target, const std::string& root,
                          const std::string& cMonat);

// After a complete copy into the month folder: the mark is removed, and the month's
// backup counts as made.
void monthCompleted(const std::string& root, const std::string& cMonat);
