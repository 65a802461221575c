/*
 * Generates the fields and accessors of the model classes. Each expansion opens with public: and
 * ends in private:, so macros can follow one another in a class's private section and still give
 * callable accessors. Getters of mandatory children and list elements go through requireChild and
 * elementAt, and adding a text goes through append, so these steps are written once. The accessors
 * are defined inside the class, so a child's Type must be complete where its macro is used.
 * Optional setters and creators store the value first and raise the flag last, so a call that
 * throws does not mark an absent member present.
 */
#pragma once

#include "base/InvalidDocumentException.h"
#include "base/ParameterException.h"
#include "base/PaymorphArray.h"
#include "base/PaymorphObjectPtr.h"
#include "base/PaymorphString.h"

// The six kinds of member a model class is made of. Each macro declares one
// member with its accessors, so that every class reads as the list of its
// members in document order; the accessor names are the ones that readers,
// writers and programs call. Members are released in reverse order of
// declaration by the class's implicit member destruction.

namespace Paymorph::SepaMembers {

// The child a mandatory member holds; a composed model that never created it
// is incomplete, which the getter reports with the caller's message.
template <class T>
PaymorphObjectPtr<T> requireChild(const PaymorphObjectPtr<T>& child, const char* message)
{
    // A mandatory child has no has-accessor, so a null pointer is the sign that its create call
    // was never made. A program may therefore build a model in any order, and a gap shows up when
    // the child is read, not while the model is being filled. Optional children do not pass
    // through here: their getter returns the null and leaves the test to the caller.
    if (!child) {
        // The exception type says that the model is incomplete, whereas elementAt blames the
        // argument with a ParameterException; keep the two apart, as callers may catch them
        // separately. The text becomes a PaymorphString at this point, so a successful get does no
        // work for its message.
        throw InvalidDocumentException(PaymorphString(message));
    }
    // The caller receives a further pointer to the same child, so setters called through it change
    // the model. After a second create call this no longer holds for old pointers: if the first
    // call gave child A and the second child B, a pointer to A still works, but the getter returns
    // B and edits to A do not reach the model.
    return child;
}

// Serves both list macros: T is an object pointer for PAYMORPH_OBJECT_LIST and a PaymorphString
// for PAYMORPH_TEXT_LIST. The element is returned by value, not by reference, so the caller holds
// nothing that refers into the array's own storage and may go on adding elements while using the
// result.
template <class T> T elementAt(const PaymorphArray<T>& list, int index, const char* message)
{
    // The index is signed, so it needs the lower test as well: -1 is less than every count and
    // would pass the upper test alone. With three elements, 0, 1 and 2 pass while -1 and 3 throw.
    // With an empty list the count is 0, so even index 0 throws. The test must stay ahead of the
    // access to list[index].
    if (index < 0 || index >= list.getCount()) {
        // The message is the one given to the macro and names the getter of the class that used
        // it, such as getReferredDocumentAmount(int index) of StructuredRemittanceInformation001.
        // The failure thus points to the accessor the program called, although it is thrown in
        // this shared helper. A new list member needs a message of its own for this to stay true.
        throw ParameterException(PaymorphString(message));
    }
    // In an object list this yields another pointer to the stored element, so changing the result
    // changes the list's element too.
    return list[index];
}

// Appends a counted copy; the list is unchanged when it cannot grow.
template <class T> int append(PaymorphArray<T>& list, const T& element)
{
    // No test for an empty or repeated text is made here, so a caller that wants distinct entries
    // must check before adding. If add() throws, the count below is not read and the caller gets
    // the exception instead of a number.
    list.add(element);
    // The count is read after the add, so the first text gives 1 and the second 2; the index of
    // the new entry is the result minus one. Adding to an object list returns the new element
    // instead, because the caller still has to fill it, and so does not use this helper.
    return list.getCount();
}

} // namespace Paymorph::SepaMembers

// Text, Occurs 1: no presence flag; reads empty until set.
#define PAYMORPH_TEXT(Name)                                                                        \
public:                                                                                            \
    ::Paymorph::PaymorphString get##Name() const                                                   \
    {                                                                                              \
        return Name##_;                                                                            \
    }                                                                                              \
    void set##Name(const ::Paymorph::PaymorphString& value)                                        \
    {                                                                                              \
        Name##_ = value;                                                                           \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    ::Paymorph::PaymorphString Name##_;

// Text, Occurs 0..1: setting it, even to the empty text, marks it present.
#define PAYMORPH_OPTIONAL_TEXT(Name)                                                               \
public:                                                                                            \
    bool has##Name() const noexcept                                                                \
    {                                                                                              \
        return has##Name##_;                                                                       \
    }                                                                                              \
    ::Paymorph::PaymorphString get##Name() const                                                   \
    {                                                                                              \
        return Name##_;                                                                            \
    }                                                                                              \
    void set##Name(const ::Paymorph::PaymorphString& value)                                        \
    {                                                                                              \
        Name##_ = value;                                                                           \
        has##Name##_ = true;                                                                       \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    bool has##Name##_ = false;                                                                     \
    ::Paymorph::PaymorphString Name##_;

// Child, Occurs 1: the getter fails with `message` while none was created.
// `create` replaces the held child; references handed out earlier stay valid.
#define PAYMORPH_CHILD(Type, Name, message)                                                        \
public:                                                                                            \
    ::Paymorph::PaymorphObjectPtr<Type> get##Name() const                                          \
    {                                                                                              \
        return ::Paymorph::SepaMembers::requireChild(Name##_, message);                            \
    }                                                                                              \
    ::Paymorph::PaymorphObjectPtr<Type> create##Name()                                             \
    {                                                                                              \
        Name##_ = Type::create();                                                                  \
        return Name##_;                                                                            \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    ::Paymorph::PaymorphObjectPtr<Type> Name##_;

// Child, Occurs 0..1: the getter gives null while none was created.
#define PAYMORPH_OPTIONAL_CHILD(Type, Name)                                                        \
public:                                                                                            \
    bool has##Name() const noexcept                                                                \
    {                                                                                              \
        return has##Name##_;                                                                       \
    }                                                                                              \
    ::Paymorph::PaymorphObjectPtr<Type> get##Name() const                                          \
    {                                                                                              \
        return Name##_;                                                                            \
    }                                                                                              \
    ::Paymorph::PaymorphObjectPtr<Type> create##Name()                                             \
    {                                                                                              \
        Name##_ = Type::create();                                                                  \
        has##Name##_ = true;                                                                       \
        return Name##_;                                                                            \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    bool has##Name##_ = false;                                                                     \
    ::Paymorph::PaymorphObjectPtr<Type> Name##_;

// List of objects: `add` appends a new empty element and returns it; the
// indexed getter fails with `message` outside 0 <= index < count.
#define PAYMORPH_OBJECT_LIST(Type, Name, message)                                                  \
public:                                                                                            \
    int get##Name##Count() const noexcept                                                          \
    {                                                                                              \
        return Name##_.getCount();                                                                 \
    }                                                                                              \
    ::Paymorph::PaymorphObjectPtr<Type> get##Name(int index) const                                 \
    {                                                                                              \
        return ::Paymorph::SepaMembers::elementAt(Name##_, index, message);                        \
    }                                                                                              \
    ::Paymorph::PaymorphObjectPtr<Type> add##Name()                                                \
    {                                                                                              \
        ::Paymorph::PaymorphObjectPtr<Type> element = Type::create();                              \
        Name##_.add(element);                                                                      \
        return element;                                                                            \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    ::Paymorph::PaymorphArray<::Paymorph::PaymorphObjectPtr<Type>> Name##_;

// List of texts: `add` appends a counted copy and returns the new count.
#define PAYMORPH_TEXT_LIST(Name, message)                                                          \
public:                                                                                            \
    int get##Name##Count() const noexcept                                                          \
    {                                                                                              \
        return Name##_.getCount();                                                                 \
    }                                                                                              \
    ::Paymorph::PaymorphString get##Name(int index) const                                          \
    {                                                                                              \
        return ::Paymorph::SepaMembers::elementAt(Name##_, index, message);                        \
    }                                                                                              \
    int add##Name(const ::Paymorph::PaymorphString& value)                                         \
    {                                                                                              \
        return ::Paymorph::SepaMembers::append(Name##_, value);                                    \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    ::Paymorph::PaymorphArray<::Paymorph::PaymorphString> Name##_;
