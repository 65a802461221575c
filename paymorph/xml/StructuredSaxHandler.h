#pragma once

#include "base/PaymorphArray.h"
#include "base/PaymorphString.h"
#include "base/SepaParseException.h"
#include "xml/GrammarRow.h"
#include "xml/SaxElement.h"
#include "xml/SepaVariant.h"

#include <cstdint>
#include <utility>

namespace Paymorph {

class XercesContentHandlerBase;

// The children of one open element being matched against a table.
struct GrammarFrame {
    const GrammarRow* grammar;
    int32_t row;         // current row, -1 before the first child
    int32_t occurrences; // consecutive matches of the current row
};

// The table-driven element walk shared by the SEPA readers and the plug-in
// code's XML readers. Every element is matched against the grammar table of
// its parent: occurrences are counted, minimum and maximum enforced, text of
// text elements collected, and the numbered rule of the document handler X
// run. Order and count errors use four fixed messages.
//
// X provides:
//   const GrammarRow* getRootGrammar() const;   pushed by the constructor
//   void dispatchElement(StructuredSaxHandler<X>& walk, SaxElement& element);
//       runs the rule of walk.currentElementId(); ids without a rule do nothing
// and may provide
//   void raiseWalkError(SepaVariant variant, const PaymorphString& message);
//       throws the reader's own exception for a walk error; without it, or if
//       it returns, the walk throws SepaParseException(variant, message).
//
// Rules read and write the public state directly: the start flag tells a
// rule whether it runs for a start or an end; a rule of a Complex row pushes
// exactly one child grammar.
template <class X> class StructuredSaxHandler {
public:
    template <class... Args>
    explicit StructuredSaxHandler(Args&&... args) : handler(std::forward<Args>(args)...)
    {
        pushGrammar(handler.getRootGrammar());
    }

    // One start (isEnd false) or end event; `collected` is the text of an
    // ending text element and empty otherwise.
    void onElement(bool isEnd, SaxElement& element, const PaymorphString& collected)
    {
        if (isEnd) {
            onEnd(element, collected);
        } else {
            onStart(element);
        }
    }

    bool pushGrammar(const GrammarRow* grammar)
    {
        stack.add(GrammarFrame{grammar, -1, 0});
        if (rootGrammar == nullptr) {
            rootGrammar = grammar;
        }
        return true;
    }

    void popGrammar()
    {
        if (stack.getCount() > 0) {
            stack.removeAt(stack.getCount() - 1);
        }
    }

    PaymorphString getText() const { return text; }

    // The rule number of the top frame's current row; 1 when there is none.
    int32_t currentElementId() const noexcept
    {
        const GrammarRow* row = currentRow();
        return row == nullptr ? 1 : row->elementId;
    }

    // The top frame's current row; null when the stack is empty or no child
    // has matched yet.
    const GrammarRow* currentRow() const noexcept
    {
        if (stack.getCount() == 0) {
            return nullptr;
        }
        const GrammarFrame& top = stack[stack.getCount() - 1];
        return top.row < 0 ? nullptr : &top.grammar[top.row];
    }

    // "/" and the row name of every open element from the given depth on,
    // with "[n]" for the occurrence of repeatable rows; "/" when none.
    PaymorphString getElementPath(int32_t fromDepth) const
    {
        PaymorphString path;
        for (int32_t i = fromDepth < 0 ? 0 : fromDepth; i < stack.getCount(); ++i) {
            const GrammarFrame& frame = stack[i];
            if (frame.row < 0 || frame.grammar[frame.row].kind == EndOfList) {
                break;
            }
            const GrammarRow& row = frame.grammar[frame.row];
            path.appendChar('/').append(row.name);
            if (row.maxOccurs != 1) {
                path.appendChar('[').appendInt(frame.occurrences).appendChar(']');
            }
        }
        if (path.isEmpty()) {
            path = PaymorphString("/");
        }
        return path;
    }

    // Back to the state before the first event; the variant and X's state
    // stay as they are.
    void reset()
    {
        textModeRequest = false;
        startFlag = false;
        text.release();
        skipDepth = 0;
        continueFlag = true;
        delegate = nullptr;
        stack.clear();
        if (rootGrammar != nullptr) {
            stack.add(GrammarFrame{rootGrammar, -1, 0});
        }
    }

    bool textModeRequest = false;
    bool startFlag = false;
    PaymorphString text;
    int32_t skipDepth = 0;
    bool continueFlag = true;
    PaymorphArray<GrammarFrame> stack;
    XercesContentHandlerBase* delegate = nullptr; // not owned
    const GrammarRow* rootGrammar = nullptr;
    SepaVariant variant = VARIANT_UNKNOWN;
    X handler;

private:
    static bool isTextKind(const GrammarRow* row) noexcept
    {
        return row != nullptr && (row->kind == Text || row->kind == TextWithAttributes);
    }

    [[noreturn]] void fail(const PaymorphString& message)
    {
        if constexpr (requires { handler.raiseWalkError(variant, message); }) {
            handler.raiseWalkError(variant, message);
        }
        throw SepaParseException(variant, message);
    }

    [[noreturn]] void failWrongElement(SaxElement& element, const GrammarRow& row)
    {
        PaymorphString message("Wrong element '");
        message.append(element.getName())
            .append("' was found instead of '")
            .append(row.name)
            .appendChar('\'');
        fail(message);
    }

    [[noreturn]] void failUnexpected(SaxElement& element)
    {
        PaymorphString message("Unexpected element '");
        message.append(element.getName()).appendChar('\'');
        fail(message);
    }

    void dispatch(SaxElement& element) { handler.dispatchElement(*this, element); }

    void onStart(SaxElement& element)
    {
        if (skipDepth > 0) {
            ++skipDepth;
            const GrammarRow* row = currentRow();
            if (isTextKind(row)) {
                PaymorphString message("Wrong child element '");
                message.append(element.getName())
                    .append("' was found for parent '")
                    .append(row->name)
                    .appendChar('\'');
                fail(message);
            }
            return;
        }
        if (stack.getCount() == 0) {
            failUnexpected(element);
        }
        GrammarFrame& frame = stack[stack.getCount() - 1];
        bool matched = false;
        if (frame.row >= 0) {
            const GrammarRow& row = frame.grammar[frame.row];
            if (row.kind != EndOfList &&
                (row.maxOccurs == -1 || frame.occurrences < row.maxOccurs)) {
                if (element.nameEquals(row.name)) {
                    matched = true;
                } else if (frame.occurrences < row.minOccurs) {
                    failWrongElement(element, row);
                }
            }
        }
        while (!matched) {
            if (frame.row >= 0 && frame.grammar[frame.row].kind == EndOfList) {
                failUnexpected(element);
            }
            ++frame.row;
            frame.occurrences = 0;
            const GrammarRow& row = frame.grammar[frame.row];
            if (row.kind == EndOfList) {
                failUnexpected(element);
            }
            if (element.nameEquals(row.name)) {
                matched = true;
            } else if (row.minOccurs > 0) {
                failWrongElement(element, row);
            }
        }
        ++frame.occurrences;
        const GrammarRow row = frame.grammar[frame.row]; // the rule may push and move the stack
        switch (row.kind) {
        case Complex:
        case ComplexWithEnd:
            if (row.elementId != 0) {
                startFlag = true;
                dispatch(element);
            } else {
                skipDepth = 1;
            }
            break;
        case Text:
            if (row.elementId != 0) {
                textModeRequest = true;
            }
            skipDepth = 1;
            break;
        case TextWithAttributes:
            if (row.elementId != 0) {
                startFlag = true;
                dispatch(element);
                textModeRequest = true;
            }
            skipDepth = 1;
            break;
        default:
            break;
        }
    }

    void onEnd(SaxElement& element, const PaymorphString& collected)
    {
        if (skipDepth > 0) {
            const GrammarRow* row = currentRow();
            if (isTextKind(row) && row->elementId != 0) {
                text = collected;
                startFlag = false;
                dispatch(element);
                text.release();
            }
            --skipDepth;
            return;
        }
        if (stack.getCount() == 0) {
            return;
        }
        GrammarFrame& frame = stack[stack.getCount() - 1];
        for (;;) {
            if (frame.row >= 0) {
                const GrammarRow& row = frame.grammar[frame.row];
                if (row.kind == EndOfList) {
                    break;
                }
                if (frame.occurrences < row.minOccurs) {
                    PaymorphString message("No sibbling element was found instead of '");
                    message.append(row.name).appendChar('\'');
                    fail(message);
                }
            }
            ++frame.row;
            frame.occurrences = 0;
            if (frame.grammar[frame.row].kind == EndOfList) {
                break;
            }
        }
        popGrammar();
        const GrammarRow* parentRow = currentRow();
        if (parentRow != nullptr && parentRow->kind == ComplexWithEnd &&
            parentRow->elementId != 0) {
            text.release();
            startFlag = false;
            dispatch(element);
            text.release();
        }
    }
};

} // namespace Paymorph
