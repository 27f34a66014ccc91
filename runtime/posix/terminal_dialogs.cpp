/*
 * Implements the dialog host's message, confirm and alert boxes on a pair of streams. Each dialog
 * writes its text through writeText, prints a prompt and loops on readAnswer, which sorts every
 * line into Text, Escape, TooLong or End, until an answer matches. The flag inputEnded_ is shared
 * by all dialogs of one object: once an endless line or too many wrong answers set it, every later
 * readAnswer returns End at once, and each dialog gives its end-of-input result without reading.
 */
#include "runtime/posix/terminal_dialogs.hpp"

#include "runtime/encoding.hpp"
#include "runtime/platform.hpp"
#include "runtime/posix/button_sets.hpp"

#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace rt::posix {

namespace {

constexpr char escape = '\x1b';

// ASCII letters lower-cased; every other byte (UTF-8 sequences too) stays.
std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// Only spaces and tabs count as blanks; an all-blank line yields "", which confirmBox takes as the
// default button.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    // For "  ab " first is 2 and last is 3, so the kept length is 2 and the result is "ab".
    return std::string(text.substr(first, last - first + 1));
}

// "J, N oder A" for the given items.
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // The last item is joined by " oder ", the others by ", ": {"J","N","A"} gives "J, N
            // oder A", {"J","N"} gives "J oder N".
            text += i + 1 == items.size() ? " oder " : ", ";
        }
        text += items[i];
    }
    return text;
}

// An answer as it is echoed: Esc named, stray bytes as replacement characters.
std::string echoed(std::string_view line) {
    std::string text;
    for (const char c : line) {
        if (c == escape) {
            text += "<Esc>";
        } else {
            text.push_back(c);
        }
    }
    return withReplacementCharacters(text);
}

} // namespace

void TerminalDialogs::writeText(const std::string& text) {
    const std::string shown = withReplacementCharacters(text);
    // "a\r\nb" and "a\rb" both print as "a", a line break, "b"; the index skip keeps CR LF from
    // giving two breaks.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\r') {
            out_ << '\n';
            if (i + 1 < shown.size() && shown[i + 1] == '\n') {
                ++i;
            }
        } else {
            out_ << shown[i];
        }
    }
}

TerminalDialogs::Reply TerminalDialogs::readAnswer(std::string& answer) {
    // Flushed so that the prompt is visible before the read blocks.
    out_.flush();
    answer.clear();
    if (inputEnded_) {
        return Reply::End;
    }
    // Byte by byte from the stream's buffer: only the first maxAnswerLength bytes of a
    // line are kept, the rest is read and dropped up to the line end, or up to
    // maxLineBytes, where the input counts as ended.
    std::streambuf& input = *in_.rdbuf();
    bool tooLong = false;
    bool readAny = false;
    // read counts every byte taken, dropped ones included, so one endless line stops after
    // maxLineBytes bytes whatever maxAnswerLength keeps.
    for (std::size_t read = 0;; ++read) {
        if (read == maxLineBytes) {
            inputEnded_ = true;
            answer.clear();
            if (echoAnswers_) {
                out_ << '\n';
            }
            return Reply::End;
        }
        // Bytes are taken straight from the buffer, so the stream's own state flags play no part
        // in finding the end.
        const auto c = input.sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // An end with nothing read is the end of the input; an end after part of a line takes
            // that part as the last answer.
            if (!readAny) {
                return Reply::End;
            }
            break;
        }
        readAny = true;
        if (c == '\n') {
            break;
        }
        // Bytes past the limit are still read up to the line end, so the next answer starts on the
        // next line.
        if (answer.size() < maxAnswerLength) {
            answer.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
    if (tooLong) {
        answer.clear();
        if (echoAnswers_) {
            out_ << '\n';
        }
        return Reply::TooLong;
    }
    // A CR before the LF (CR LF input) is removed before echoing and trimming.
    if (!answer.empty() && answer.back() == '\r') {
        answer.pop_back();
    }
    if (echoAnswers_) {
        out_ << echoed(answer) << '\n';
    }
    // Trimmed only after the echo, so the echo shows the line as it came.
    answer = trimmed(answer);
    // Blanks around Esc are trimmed away first: " \x1b " still counts as Escape.
    return answer == std::string(1, escape) ? Reply::Escape : Reply::Text;
}

void TerminalDialogs::giveUpAfterManyWrongAnswers(std::size_t wrongAnswers) {
    // wrongAnswers is local to each dialog's loop, so the count starts again at zero for every
    // dialog.
    if (wrongAnswers >= maxWrongAnswers) {
        inputEnded_ = true;
    }
}

void TerminalDialogs::messageBox(const std::string& text) {
    writeText(text);
    out_ << "\n(Weiter mit der Eingabetaste) ";
    std::string answer;
    // The person never pressed Enter, so a line break keeps later output off the prompt line.
    if (readAnswer(answer) == Reply::End) {
        out_ << '\n';
    }
}

int TerminalDialogs::confirmBox(const std::string& text, const std::string& title, int buttons,
                                int style) {
    const std::vector<Button> set = buttonSet(buttons);
    const Button& byDefault = set[defaultIndex(style, set.size())];
    const std::optional<int> onEscape = escapeAnswer(set);

    if (!title.empty()) {
        writeText(title);
        out_ << "\n\n";
    }
    writeText(text);
    out_ << '\n';

    std::string prompt;
    std::vector<std::string> keys;
    for (const Button& button : set) {
        if (!prompt.empty()) {
            prompt += " / ";
        }
        // Labels "Ja" and "Nein" with "Ja" as default give "[J]a / [N]ein (Eingabetaste = Ja): ".
        prompt += "[" + button.label.substr(0, 1) + "]" + button.label.substr(1);
        keys.push_back(button.label.substr(0, 1));
    }
    prompt += " (Eingabetaste = " + byDefault.label + "): ";
    std::string hint = "Bitte " + listed(keys) + " eingeben (Eingabetaste = " + byDefault.label;
    if (onEscape) {
        for (const Button& button : set) {
            if (button.result == *onEscape) {
                hint += ", Esc = " + button.label;
            }
        }
    }
    hint += ").\n";

    std::string answer;
    std::size_t wrongAnswers = 0;
    for (;;) {
        out_ << prompt;
        const Reply reply = readAnswer(answer);
        if (reply == Reply::End) {
            out_ << '\n';
            // Without an Esc answer in the set, the default button is returned.
            return onEscape ? *onEscape : byDefault.result;
        }
        // Where the set has no Esc answer, an Esc line falls through and is treated as a wrong
        // answer.
        if (reply == Reply::Escape && onEscape) {
            return *onEscape;
        }
        if (reply == Reply::Text) {
            if (answer.empty()) {
                return byDefault.result;
            }
            const std::string lowered = lowerAscii(answer);
            for (const Button& button : set) {
                const std::string label = lowerAscii(button.label);
                // Buttons are tried in set order, so when two labels share a first letter that
                // letter picks the earlier one.
                if (lowered == label || lowered == label.substr(0, 1)) {
                    return button.result;
                }
            }
        }
        // Reached by a TooLong line, an Esc that the set cannot take, or text matching no button.
        out_ << hint;
        giveUpAfterManyWrongAnswers(++wrongAnswers);
    }
}

int TerminalDialogs::alert(const std::string& text, const std::vector<std::string>& options,
                           bool* noAnswerPossible) {
    const std::vector<std::string> choices =
        options.empty() ? std::vector<std::string>{"OK"} : options;

    std::string lines = text;
    for (char& c : lines) {
        if (c == ';') {
            c = '\n';
        }
    }
    writeText(lines);
    out_ << '\n';
    for (std::size_t i = 0; i < choices.size(); ++i) {
        out_ << "  " << (i + 1) << ") ";
        writeText(choices[i]);
        out_ << '\n';
    }
    const std::string count = std::to_string(choices.size());
    const std::string hint = choices.size() == 1 ? "Bitte 1 eingeben (Esc = ohne Auswahl).\n"
                                                 : "Bitte eine Zahl von 1 bis " + count +
                                                       " eingeben (Esc = ohne Auswahl).\n";

    std::string answer;
    std::size_t wrongAnswers = 0;
    for (;;) {
        out_ << "Auswahl (1-" << count << "): ";
        const Reply reply = readAnswer(answer);
        if (reply == Reply::End) {
            out_ << '\n';
            if (noAnswerPossible != nullptr) {
                *noAnswerPossible = true;
            }
            // Only the end of the input sets *noAnswerPossible; Esc also returns 0 but leaves it
            // alone, so a caller can tell the two apart.
            return 0;
        }
        if (reply == Reply::Escape) {
            return 0;
        }
        // An empty line has no default here and is asked again.
        if (reply == Reply::Text && !answer.empty()) {
            // At most nine digits keep stoul within range; "007" gives 7, while "0" fails the
            // range test, and longer digit strings are compared as option texts instead.
            if (answer.find_first_not_of("0123456789") == std::string::npos && answer.size() <= 9) {
                const auto number = std::stoul(answer);
                if (number >= 1 && number <= choices.size()) {
                    return static_cast<int>(number);
                }
            } else {
                const std::string lowered = lowerAscii(answer);
                for (std::size_t i = 0; i < choices.size(); ++i) {
                    if (lowered == lowerAscii(trimmed(choices[i]))) {
                        return static_cast<int>(i + 1);
                    }
                }
            }
        }
        out_ << hint;
        giveUpAfterManyWrongAnswers(++wrongAnswers);
    }
}

} // namespace rt::posix
