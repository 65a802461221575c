#pragma once

#include "support/CardReaderRig.h"

namespace ZsTest {

// A DES type-1 card through the rig's reader: the host PIN, a signature, a
// message key encrypted and one decrypted. The signature is four commands
// and its MAC the applet's; no trace line of the rig shows the PIN (nor its
// format-2 block), a message-key half or what the card made of one.
void expectDesTyp1TracesHideSecrets(CardReaderRig& rig);

} // namespace ZsTest
