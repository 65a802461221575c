/*
 * Builds the input fields for PINs and user ids. Each public function fixes a field name and a
 * pair of catalogue ids and leaves the rest to makeField(); the caller chooses the message
 * parameters and whether the typed text is hidden.
 */
#include "Dialog/InputField.h"

#include "Dialog/MessageCatalogue.h"

namespace ZeroradaRudazazUdozar {

namespace {

// Label and placeholder each get their own parameters. Both ids and both parameter lists have the
// same type, so a swapped pair compiles and shows only in the dialog: the order is label first,
// placeholder second.
InputField makeField(std::string name, int32_t labelId, int32_t placeholderId,
                     const MsgParams& labelParams, const MsgParams& placeholderParams,
                     InputFieldKind kind)
{
    return InputField{std::move(name), Msg(labelId, labelParams.getArray(), false),
                      Msg(placeholderId, placeholderParams.getArray(), false), kind};
}

} // namespace

// The label's catalogue text is "Transport ${pinLabel}:" in English, so labelParams has to supply
// pinLabel; with "PIN" it reads "Transport PIN:".
InputField makeTransportPinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                                 InputFieldKind kind)
{
    return makeField("TransportPin", MsgId::InputFieldTransportPinLabel,
                     MsgId::InputFieldTransportPinPlaceholder, labelParams, placeholderParams,
                     kind);
}

// The label needs pinLabel, as in "New ${pinLabel}:".
InputField makeNewPinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                           InputFieldKind kind)
{
    return makeField("NewPin", MsgId::InputFieldNewPinLabel, MsgId::InputFieldNewPinPlaceholder,
                     labelParams, placeholderParams, kind);
}

// The label needs pinLabel, as in "Old ${pinLabel}:".
InputField makeOldPinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                           InputFieldKind kind)
{
    return makeField("OldPin", MsgId::InputFieldOldPinLabel, MsgId::InputFieldOldPinPlaceholder,
                     labelParams, placeholderParams, kind);
}

// The label is pinLabel and a colon, so the parameter alone decides whether it asks for a card PIN
// or a signature PIN.
InputField makePinField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                        InputFieldKind kind)
{
    return makeField("Pin", MsgId::InputFieldPinLabel, MsgId::InputFieldPinPlaceholder, labelParams,
                     placeholderParams, kind);
}

// The label needs userIdLabel and not pinLabel. The kind is not fixed here either: a user id is
// shown while typed only if the caller passes Clear.
InputField makeUserIdField(const MsgParams& labelParams, const MsgParams& placeholderParams,
                           InputFieldKind kind)
{
    return makeField("UserId", MsgId::InputFieldUserIdLabel, MsgId::InputFieldUserIdPlaceholder,
                     labelParams, placeholderParams, kind);
}

} // namespace ZeroradaRudazazUdozar
