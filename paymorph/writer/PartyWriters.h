/*
 * Declares the functions that turn party, identification and address objects of the model into XML
 * through an XmlWriter. Writers that take a WriterSet can let the chosen variant shape their
 * output; those without one, such as writeOtherIdentification, have only the object to go by. The
 * model classes are merely named here, so code that builds or reads such an object includes its
 * model header itself. writeOptionalText has its body here because the payment and reference
 * writers use it too.
 */
#pragma once

#include "writer/WriterSet.h"

namespace Paymorph {

class DateAndPlaceOfBirth;
class IdentificationSchemeName;
class OrganisationIdentification001;
class OtherIdentification;
class PartyChoice001;
class PartyChoice002;
class PartyChoice003;
class PartyIdentification001;
class PartyIdentification002;
class PartyIdentification003;
class PartyIdentification005;
class PartyIdentification006;
class PartyIdentification008;
class PartyIdentification009;
class PersonIdentification001;
class PostalAddress001;
class PostalAddress002;
class ProprietaryIdentification;

// Writers of parties, their identifications and postal addresses. Each
// writes the content of one element whose "<" and tag its caller wrote: it
// closes the start tag with ">", writes the children and leaves the end
// tag to its caller. A null object gives an empty element.
void writePartyIdentification006(const WriterSet& set, const PartyIdentification006* party,
                                 XmlWriter& writer);
// Overload that gives a PartyIdentification003 the same entry point as a PartyIdentification006.
// The static type of the pointer picks the overload, so a bare nullptr as party is ambiguous and
// does not compile; a null has to arrive as a typed pointer.
void writePartyIdentification006(const WriterSet& set, const PartyIdentification003* party,
                                 XmlWriter& writer);
void writePartyIdentification002(const WriterSet& set, const PartyIdentification002* party,
                                 XmlWriter& writer);
void writePartyIdentification005(const WriterSet& set, const PartyIdentification005* party,
                                 XmlWriter& writer);
void writePartyIdentification008(const WriterSet& set, const PartyIdentification008* party,
                                 XmlWriter& writer);
void writePartyIdentification009(const WriterSet& set, const PartyIdentification009* party,
                                 XmlWriter& writer);
void writePartyIdentification001(const WriterSet& set, const PartyIdentification001* party,
                                 XmlWriter& writer);
void writePartyChoice002(const WriterSet& set, const PartyChoice002* choice, XmlWriter& writer);
void writePartyChoice003(const WriterSet& set, const PartyChoice003* choice, XmlWriter& writer);
void writePartyChoice001(const WriterSet& set, const PartyChoice001* choice, XmlWriter& writer);
void writeOrganisationIdentification001(const OrganisationIdentification001* organisation,
                                        XmlWriter& writer);
void writeProprietaryIdentification(const ProprietaryIdentification* identification,
                                    XmlWriter& writer);
void writeOtherIdentification(const OtherIdentification* other, XmlWriter& writer);
void writeIdentificationSchemeName(const IdentificationSchemeName* name, XmlWriter& writer);
void writeDateAndPlaceOfBirth(const DateAndPlaceOfBirth* birth, XmlWriter& writer);
void writePersonIdentification001(const WriterSet& set, const PersonIdentification001* person,
                                  XmlWriter& writer);
void writePostalAddress002(const WriterSet& set, const PostalAddress002* address,
                           XmlWriter& writer);
void writePostalAddress001(const WriterSet& set, const PostalAddress001* address,
                           XmlWriter& writer);

// A text child written only when its member is present.
inline void writeOptionalText(XmlWriter& writer, const char* tag, bool present,
                              const PaymorphString& text)
{
    // Arguments are evaluated before this test, so the caller's getter runs even when the member
    // is absent. Presence alone decides: a present but empty text still gives the element, with
    // nothing in it.
    if (present) {
        writeTextChild(writer, tag, text);
    }
}

} // namespace Paymorph
