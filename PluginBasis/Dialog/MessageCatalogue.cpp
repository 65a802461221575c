/*
 * Holds the dialog's message texts in five languages and looks them up by message id. A row's
 * position in kRows is its id; nothing in the row repeats it, so inserting or removing a row in
 * the middle shifts the ids of the rows after it. A compile-time check compares the named ids with
 * the keys of their rows and stops the build when they drift apart. At run time msgKeyName() gives
 * the key and catalogueText() the text, both without allocating and both answering "unknown" for
 * an id outside the table. The texts are returned with their ${...} placeholders still in them.
 */
#include "Dialog/MessageCatalogue.h"

namespace ZeroradaRudazazUdozar {

namespace {

// One row of the catalogue: the key and the texts by language index
// (0 English, 1 German, 2 French, 3 Spanish, 4 Italian).
struct CatalogueRow {
    // The language-independent name of the message. It is used beyond this table: GuiString writes
    // it into traces, and GuiParameters puts it in front of "FontAttributes" and "FontName" to
    // find a setting, so the key "ButtonTextOk" belongs to the setting "ButtonTextOkFontName".
    // Some texts also name another row by its key, such as '${ButtonTextRetry}' in row 65 and
    // '${ButtonTextBrowse}' in row 76. A renamed key therefore has to be followed in such texts
    // and in existing look parameters.
    std::string_view key;
    // The order has to match the values of the Language enum. A row with fewer than five texts
    // still compiles and leaves empty views for the rest, so a forgotten translation shows as an
    // empty text. Spaces at the ends belong to the texts: the detail texts of rows 141 to 143
    // begin with a space because "${detailInfo}" stands directly behind a word. Row 196 with row
    // 141 and the values 280 and 12345678 reads "You are going to initialise your signature card
    // for bank (280:12345678)."; with an empty detail no stray space is left before the full stop.
    std::string_view texts[5];
};

// Id 110 is not assigned: it resolves like an id outside the catalogue.
// clang-format off
constexpr CatalogueRow
    kRows[kMessageCount] =
        {
            // 0
            {"InputFieldTransportPinLabel",
             {"Transport ${pinLabel}:", "Transport-${pinLabel}:", "${pinLabel} de transport :",
              "${pinLabel} de transporte:", "${pinLabel} di trasporto:"}},
            // 1
            {"InputFieldTransportPinPlaceholder", {"", "", "", "", ""}},
            // 2
            {"InputFieldNewPinLabel",
             {"New ${pinLabel}:", "Neue ${pinLabel}:", "Nouveau ${pinLabel} :",
              "Nuevo ${pinLabel}:", "Nuovo ${pinLabel}:"}},
            // 3
            {"InputFieldNewPinPlaceholder", {"", "", "", "", ""}},
            // 4
            {"InputFieldOldPinLabel",
             {"Old ${pinLabel}:", "Alte ${pinLabel}:", "Ancien ${pinLabel} :",
              "${pinLabel} anterior:", "Vecchio ${pinLabel}:"}},
            // 5
            {"InputFieldOldPinPlaceholder", {"", "", "", "", ""}},
            // 6
            {"InputFieldPinLabel",
             {"${pinLabel}:", "${pinLabel}:", "${pinLabel}:", "${pinLabel}:", "${pinLabel}:"}},
            // 7
            {"InputFieldPinPlaceholder", {"", "", "", "", ""}},
            // 8
            {"InputFieldUserIdLabel",
             {"${userIdLabel}:", "${userIdLabel}:", "${userIdLabel}:", "${userIdLabel}:",
              "${userIdLabel}:"}},
            // 9
            {"InputFieldUserIdPlaceholder", {"", "", "", "", ""}},
            // 10
            {"ComboBoxAccountLabel", {"Account:", "Konto:", "Compte :", "Cuenta:", "Conto:"}},
            // 11
            {"StandardButtonWidthText", {"Details", "Abbrechen", "Annuler", "Detalles", "Annulla"}},
            // 12
            {"ButtonTextNext", {"Next", "Weiter", "Suivant", "Siguiente", "Avanti"}},
            // 13
            {"ButtonTextConfirmChipTan",
             {"Confirm TAN", "TAN bestätigen", "Confirmer le TAN", "Confirmar TAN",
              "Conferma TAN"}},
            // 14
            {"ButtonTextBack", {"Back", "Zurück", "Retour", "Atrás", "Indietro"}},
            // 15
            {"ButtonTextCancel", {"Cancel", "Abbrechen", "Annuler", "Cancelar", "Annulla"}},
            // 16
            {"ButtonTextOk", {"OK", "OK", "OK", "Aceptar", "OK"}},
            // 17
            {"ButtonTextRetry", {"Retry", "Wiederholen", "Réessayer", "Reintentar", "Riprova"}},
            // 18
            {"ButtonTextSign", {"Sign", "Signieren", "Signer", "Firmar", "Firma"}},
            // 19
            {"ButtonTextDetails", {"Details", "Details", "Détails", "Detalles", "Dettagli"}},
            // 20
            {"ButtonTextCopy", {"Copy", "Kopieren", "Copier", "Copiar", "Copia"}},
            // 21
            {"ButtonTextChange", {"Change", "Ändern", "Modifier", "Cambiar", "Modifica"}},
            // 22
            {"ButtonTextInit",
             {"Initialise", "Initialisieren", "Initialiser", "Inicializar", "Inizializza"}},
            // 23
            {"ButtonTextAccept", {"Accept", "Akzeptieren", "Accepter", "Aceptar", "Accetta"}},
            // 24
            {"ButtonTextReject", {"Reject", "Ablehnen", "Refuser", "Rechazar", "Rifiuta"}},
            // 25
            {"ButtonTextCreateNew",
             {"Create new", "Neu anlegen", "Créer", "Crear nuevo", "Crea nuovo"}},
            // 26
            {"ButtonTextUseExisting",
             {"Use existing", "Vorhandene verwenden", "Utiliser l'existant", "Usar existente",
              "Usa esistente"}},
            // 27
            {"ButtonTextBrowse",
             {"Browse...", "Durchsuchen...", "Parcourir...", "Examinar...", "Sfoglia..."}},
            // 28
            {"ButtonTextPrint", {"Print", "Drucken", "Imprimer", "Imprimir", "Stampa"}},
            // 29
            {"ButtonTextChangeTransportPin",
             {"Change transport PIN", "Transport-PIN ändern", "Modifier le PIN de transport",
              "Cambiar PIN de transporte", "Modifica PIN di trasporto"}},
            // 30
            {"ButtonTextChangePin",
             {"Change PIN", "PIN ändern", "Modifier le PIN", "Cambiar PIN", "Modifica PIN"}},
            // 31
            {"ButtonTextNextRecord",
             {"Next record", "Nächster Datensatz", "Enregistrement suivant", "Registro siguiente",
              "Record successivo"}},
            // 32
            {"ButtonTextLastRecord",
             {"Last record", "Letzter Datensatz", "Dernier enregistrement", "Último registro",
              "Ultimo record"}},
            // 33
            {"ButtonTextChangeCardPin",
             {"Change card PIN", "Karten-PIN ändern", "Modifier le PIN de la carte",
              "Cambiar PIN de la tarjeta", "Modifica PIN della carta"}},
            // 34
            {"ButtonTextChangeSignaturePin",
             {"Change signature PIN", "Signatur-PIN ändern", "Modifier le PIN de signature",
              "Cambiar PIN de firma", "Modifica PIN di firma"}},
            // 35
            {"UserId",
             {"User ID", "Benutzerkennung", "identifiant utilisateur", "ID de usuario",
              "ID utente"}},
            // 36
            {"PIN", {"PIN", "PIN", "PIN", "PIN", "PIN"}},
            // 37
            {"CardPIN",
             {"Card PIN", "Karten-PIN", "PIN de la carte", "PIN de la tarjeta", "PIN della carta"}},
            // 38
            {"SignaturePIN",
             {"Signature PIN", "Signatur-PIN", "PIN de signature", "PIN de firma", "PIN di firma"}},
            // 39
            {"TanPIN", {"TAN PIN", "TAN-PIN", "PIN TAN", "PIN TAN", "PIN TAN"}},
            // 40
            {"Puk", {"PUK", "PUK", "PUK", "PUK", "PUK"}},
            // 41
            {"AllFiles",
             {"All Files (*.*)", "Alle Dateien (*.*)", "Tous les fichiers (*.*)",
              "Todos los archivos (*.*)", "Tutti i file (*.*)"}},
            // 42
            {"RdhKeyFiles",
             {"RDH key files (*.sec, *.rdh, *.key)", "RDH-Schlüsseldateien (*.sec, *.rdh, *.key)",
              "Fichiers de clés RDH (*.sec, *.rdh, *.key)",
              "Archivos de claves RDH (*.sec, *.rdh, *.key)",
              "File di chiavi RDH (*.sec, *.rdh, *.key)"}},
            // 43
            {"Pkcs12KeyFiles",
             {"PKCS#12 key files (*.p12, *.pfx)", "PKCS#12-Schlüsseldateien (*.p12, *.pfx)",
              "Fichiers de clés PKCS#12 (*.p12, *.pfx)",
              "Archivos de claves PKCS#12 (*.p12, *.pfx)",
              "File di chiavi PKCS#12 (*.p12, *.pfx)"}},
            // 44
            {"TransactionFiles",
             {"Transaction files (*.dta, *.xml)", "Auftragsdateien (*.dta, *.xml)",
              "Fichiers d'ordres (*.dta, *.xml)", "Archivos de órdenes (*.dta, *.xml)",
              "File di ordini (*.dta, *.xml)"}},
            // 45
            {"IniLetterPrintJobName",
             {"INI letter", "INI-Brief", "Lettre INI", "Carta INI", "Lettera INI"}},
            // 46
            {"DispatchNoteJobName",
             {"Dispatch note", "Begleitzettel", "Bordereau d'accompagnement",
              "Hoja de acompañamiento", "Distinta di accompagnamento"}},
            // 47
            {"PleaseChangeUserId",
             {"The current ${userIdLabel} \"${oldUserId}\" has to be changed. Please enter your ${userIdLabel}.",
              "Die vorhandene ${userIdLabel} \"${oldUserId}\" soll geändert werden. Bitte geben Sie Ihre korrekte ${userIdLabel} ein!",
              "La valeur actuelle de ${userIdLabel} \"${oldUserId}\" doit être modifiée. Veuillez saisir votre ${userIdLabel}.",
              "El ${userIdLabel} actual \"${oldUserId}\" debe modificarse. Introduzca su ${userIdLabel}.",
              "Il valore attuale di ${userIdLabel} \"${oldUserId}\" deve essere modificato. Inserire il proprio ${userIdLabel}."}},
            // 48
            {"ErrorPleaseReEnterUserIdWasWrong",
             {"The entered ${userIdLabel} was wrong. Please re-enter your ${userIdLabel}.",
              "Die eingegebene ${userIdLabel} ist ungültig. Bitte geben Sie Ihre ${userIdLabel} erneut ein!",
              "La valeur saisie pour ${userIdLabel} est incorrecte. Veuillez saisir à nouveau votre ${userIdLabel}.",
              "El ${userIdLabel} introducido es incorrecto. Vuelva a introducir su ${userIdLabel}.",
              "Il valore inserito per ${userIdLabel} non è corretto. Inserire di nuovo il proprio ${userIdLabel}."}},
            // 49
            {"SendingData",
             {"Transmitting data...", "Daten werden übertragen...", "Transmission des données...",
              "Transmitiendo datos...", "Trasmissione dei dati in corso..."}},
            // 50
            {"SendingAbort",
             {"Transmitting cancellation...", "Abbruch wird übermittelt...",
              "Transmission de l'annulation...", "Transmitiendo la cancelación...",
              "Trasmissione dell'annullamento in corso..."}},
            // 51
            {"SigningOrder",
             {"Signing order...", "Auftrag wird signiert...", "Signature de l'ordre...",
              "Firmando la orden...", "Firma dell'ordine in corso..."}},
            // 52
            {"VerifyingBankSignature",
             {"Verifying bank signature...", "Banksignatur wird geprüft...",
              "Vérification de la signature de la banque...", "Verificando la firma del banco...",
              "Verifica della firma della banca in corso..."}},
            // 53
            {"WritingUserId",
             {"Writing ${userIdLabel}...", "Schreibe ${userIdLabel}...",
              "Écriture en cours : ${userIdLabel}...", "Escribiendo ${userIdLabel}...",
              "Scrittura in corso: ${userIdLabel}..."}},
            // 54
            {"GeneratingKeys",
             {"Generating keys", "Schlüssel werden erzeugt", "Génération des clés",
              "Generando claves", "Generazione delle chiavi"}},
            // 55
            {"PleaseEnterOldPinStep",
             {"Step ${step} (of ${stepCount}): Please enter old ${pinLabel}.",
              "Schritt ${step} (von ${stepCount}): Bitte alte ${pinLabel} eingeben.",
              "Étape ${step} (sur ${stepCount}) : veuillez saisir l'ancien ${pinLabel}.",
              "Paso ${step} (de ${stepCount}): introduzca el ${pinLabel} anterior.",
              "Passo ${step} (di ${stepCount}): inserire il vecchio ${pinLabel}."}},
            // 56
            {"PleaseEnterNewPinStep",
             {"Step ${step} (of ${stepCount}): Please enter new ${pinLabel}.",
              "Schritt ${step} (von ${stepCount}): Bitte neue ${pinLabel} eingeben.",
              "Étape ${step} (sur ${stepCount}) : veuillez saisir le nouveau ${pinLabel}.",
              "Paso ${step} (de ${stepCount}): introduzca el nuevo ${pinLabel}.",
              "Passo ${step} (di ${stepCount}): inserire il nuovo ${pinLabel}."}},
            // 57
            {"PleaseEnterNewPinAgainStep",
             {"Step ${step} (of ${stepCount}): Please re-enter new ${pinLabel}.",
              "Schritt ${step} (von ${stepCount}): Bitte neue ${pinLabel} wiederholen.",
              "Étape ${step} (sur ${stepCount}) : veuillez confirmer le nouveau ${pinLabel}.",
              "Paso ${step} (de ${stepCount}): vuelva a introducir el nuevo ${pinLabel}.",
              "Passo ${step} (di ${stepCount}): ripetere il nuovo ${pinLabel}."}},
            // 58
            {"PinChangeSuccessfull",
             {"${pinLabel} has been successfully changed.",
              "Die ${pinLabel} wurde erfolgreich geändert.",
              "Le ${pinLabel} a été modifié avec succès.",
              "El ${pinLabel} se ha cambiado correctamente.",
              "Il ${pinLabel} è stato modificato correttamente."}},
            // 59
            {"PleaseEnterNewPin",
             {"Please enter a new ${pinLabel}.", "Bitte eine neue ${pinLabel} eingeben.",
              "Veuillez saisir un nouveau ${pinLabel}.", "Introduzca un nuevo ${pinLabel}.",
              "Inserire un nuovo ${pinLabel}."}},
            // 60
            {"PleaseEnterNewPinAgain",
             {"Please re-enter new ${pinLabel}.", "Bitte neue ${pinLabel} wiederholen.",
              "Veuillez confirmer le nouveau ${pinLabel}.",
              "Vuelva a introducir el nuevo ${pinLabel}.", "Ripetere il nuovo ${pinLabel}."}},
            // 61
            {"TransportPinChangeSuccessfull",
             {"Transport ${pinLabel} has been successfully changed. As from now only your new ${pinLabel} can be used.",
              "Die Transport-${pinLabel} wurde erfolgreich geändert. Ab sofort ist nur noch Ihre neue ${pinLabel} gültig.",
              "Le ${pinLabel} de transport a été modifié avec succès. Désormais, seul votre nouveau ${pinLabel} est valable.",
              "El ${pinLabel} de transporte se ha cambiado correctamente. A partir de ahora solo es válido su nuevo ${pinLabel}.",
              "Il ${pinLabel} di trasporto è stato modificato correttamente. D'ora in poi è valido solo il nuovo ${pinLabel}."}},
            // 62
            {"CardPinInitializedSuccessfully",
             {"The signature card was successfully set up. You can now use the card with your new ${pinLabel}.",
              "Die Signaturkarte wurde erfolgreich eingerichtet. Sie können die Karte nun mit Ihrer neuen ${pinLabel} verwenden.",
              "La carte de signature a été configurée avec succès. Vous pouvez maintenant utiliser la carte avec votre nouveau ${pinLabel}.",
              "La tarjeta de firma se ha configurado correctamente. Ahora puede utilizar la tarjeta con su nuevo ${pinLabel}.",
              "La carta di firma è stata configurata correttamente. Ora è possibile utilizzare la carta con il nuovo ${pinLabel}."}},
            // 63
            {"Quitting",
             {"Quitting...", "Wird beendet...", "Fermeture...", "Finalizando...",
              "Chiusura in corso..."}},
            // 64
            {"ErrorProtocolGenerated",
             {"An unexpected error has occurred. A technical error protocol has been generated. You can copy it to the clipboard for further analysis.",
              "Es ist ein unerwarteter Fehler aufgetreten. Ein technisches Fehlerprotokoll wurde erstellt. Sie können es zur weiteren Analyse in die Zwischenablage kopieren.",
              "Une erreur inattendue s'est produite. Un protocole d'erreur technique a été généré. Vous pouvez le copier dans le presse-papiers pour une analyse plus approfondie.",
              "Se ha producido un error inesperado. Se ha generado un protocolo técnico de errores. Puede copiarlo al portapapeles para un análisis más detallado.",
              "Si è verificato un errore imprevisto. È stato generato un protocollo tecnico degli errori. È possibile copiarlo negli appunti per un'ulteriore analisi."}},
            // 65
            {"ErrorProtocolCopiedToClipboard",
             {"The technical error protocol has been copied to the clipboard for further analysis. Use the button '${ButtonTextRetry}' to repeat the last operation before the error occurred.",
              "Ein technisches Fehlerprotokoll wurde zur weiteren Analyse in die Zwischenablage kopiert. Über die Schaltfläche '${ButtonTextRetry}' kann der Vorgang, der zum Fehler führte, wiederholt werden.",
              "Le protocole d'erreur technique a été copié dans le presse-papiers pour une analyse plus approfondie. Utilisez le bouton '${ButtonTextRetry}' pour répéter la dernière opération effectuée avant l'erreur.",
              "El protocolo técnico de errores se ha copiado al portapapeles para un análisis más detallado. Utilice el botón '${ButtonTextRetry}' para repetir la última operación realizada antes del error.",
              "Il protocollo tecnico degli errori è stato copiato negli appunti per un'ulteriore analisi. Utilizzare il pulsante '${ButtonTextRetry}' per ripetere l'ultima operazione eseguita prima dell'errore."}},
            // 66
            {"UpdatingBankKeys",
             {"Updating bank keys...", "Bankschlüssel werden aktualisiert...",
              "Mise à jour des clés de la banque...", "Actualizando las claves del banco...",
              "Aggiornamento delle chiavi della banca in corso..."}},
            // 67
            {"ChangingPin",
             {"Changing ${pinLabel}...", "${pinLabel} wird geändert...",
              "Modification du ${pinLabel}...", "Cambiando el ${pinLabel}...",
              "Modifica del ${pinLabel} in corso..."}},
            // 68
            {"UpdatingAccountData",
             {"Updating account data...", "Kontodaten werden aktualisiert...",
              "Mise à jour des données du compte...", "Actualizando los datos de la cuenta...",
              "Aggiornamento dei dati del conto in corso..."}},
            // 69
            {"PrintingIniLetter",
             {"Printing ini letter...", "INI-Brief wird gedruckt...",
              "Impression de la lettre INI...", "Imprimiendo la carta INI...",
              "Stampa della lettera INI in corso..."}},
            // 70
            {"IniLetterWillBePrinted",
             {"In the following an ini letter containing your public keys will be printed. Please sign the letter and send it back to your bank. Afterwards your account can be activated.",
              "Im Folgenden wird ein INI-Brief mit Ihren öffentlichen Schlüsseln gedruckt. Bitte unterschreiben Sie den Brief und senden Sie ihn an Ihre Bank zurück. Danach kann Ihr Konto freigeschaltet werden.",
              "Une lettre INI contenant vos clés publiques va maintenant être imprimée. Veuillez signer la lettre et la renvoyer à votre banque. Votre compte pourra ensuite être activé.",
              "A continuación se imprimirá una carta INI con sus claves públicas. Firme la carta y devuélvala a su banco. Después se podrá activar su cuenta.",
              "Di seguito verrà stampata una lettera INI contenente le chiavi pubbliche. Firmare la lettera e rispedirla alla propria banca. Successivamente il conto potrà essere attivato."}},
            // 71
            {"IniLetterPrintedSuccessfully",
             {"Your ini letter has been printed successfully. To complete the initialisation process your generated public keys will be transmitted to your bank.",
              "Ihr INI-Brief wurde erfolgreich gedruckt. Zum Abschluss der Initialisierung werden Ihre erzeugten öffentlichen Schlüssel an Ihre Bank übertragen.",
              "Votre lettre INI a été imprimée avec succès. Pour terminer l'initialisation, vos clés publiques générées vont être transmises à votre banque.",
              "Su carta INI se ha impreso correctamente. Para completar la inicialización, sus claves públicas generadas se transmitirán a su banco.",
              "La lettera INI è stata stampata correttamente. Per completare l'inizializzazione, le chiavi pubbliche generate verranno trasmesse alla propria banca."}},
            // 72
            {"ConfirmBankKeyHashValue", {"Please compare the hash value ${formattedHash} with the one you got from your bank. If they do not match, do not at all proceed, as the connection is not secure anymore. Please contact your bank in this case.", "Bitte vergleichen Sie den Hashwert ${formattedHash} mit dem Wert, den Sie von Ihrer Bank erhalten haben. Sollten beide Werte nicht übereinstimmen, brechen Sie unbedingt ab, da die Sicherheit des Vorgangs nicht gewährleistet ist. Kontaktieren Sie in dem Fall bitte Ihre Bank.", "Veuillez comparer la valeur de hachage ${formattedHash} avec celle que vous avez reçue de votre banque. Si elles ne correspondent pas, n'allez en aucun cas plus loin, car la connexion n'est plus sécurisée. Dans ce cas, veuillez contacter votre banque.", "Compare el valor hash ${formattedHash} con el que le ha facilitado su banco. Si no coinciden, no continúe en ningún caso, ya que la conexión ya no es segura. En ese caso, póngase en contacto con su banco.", "Confrontare il valore hash ${formattedHash} con quello ricevuto dalla propria banca. Se non corrispondono, non proseguire in alcun caso, poiché la connessione non è più sicura. In questo caso contattare la propria banca."}},
            // 73
            {"EmptyAccount",
             {"incomplete account", "unvollständiges Konto", "compte incomplet",
              "cuenta incompleta", "conto incompleto"}},
            // 74
            {"EmptyUser",
             {"no user ID", "keine Benutzerkennung", "aucun identifiant utilisateur",
              "sin ID de usuario", "nessun ID utente"}},
            // 75
            {"SelectedUploadFile",
             {"You have selected the following file: ${filename}",
              "Sie haben folgende Datei ausgewählt: ${filename}",
              "Vous avez sélectionné le fichier suivant : ${filename}",
              "Ha seleccionado el siguiente archivo: ${filename}",
              "È stato selezionato il seguente file: ${filename}"}},
            // 76
            {"SelectUploadFile",
             {"Please select a file by pressing the button '${ButtonTextBrowse}'.",
              "Wählen Sie bitte über die Schaltfläche '${ButtonTextBrowse}' eine Datei aus.",
              "Veuillez sélectionner un fichier à l'aide du bouton '${ButtonTextBrowse}'.",
              "Seleccione un archivo pulsando el botón '${ButtonTextBrowse}'.",
              "Selezionare un file premendo il pulsante '${ButtonTextBrowse}'."}},
            // 77
            {"ReadingFile",
             {"Reading file...", "Datei wird gelesen...", "Lecture du fichier...",
              "Leyendo el archivo...", "Lettura del file in corso..."}},
            // 78
            {"DispatchNote",
             {"Dispatch note", "Begleitzettel", "Bordereau d'accompagnement",
              "Hoja de acompañamiento", "Distinta di accompagnamento"}},
            // 79
            {"DispatchNotePrintedSuccessfully",
             {"Data medium dispatch note has been printed.",
              "Der Datenträger-Begleitzettel wurde gedruckt.",
              "Le bordereau d'accompagnement du support de données a été imprimé.",
              "Se ha impreso la hoja de acompañamiento del soporte de datos.",
              "La distinta di accompagnamento del supporto dati è stata stampata."}},
            // 80
            {"DispatchNoteBeginOfFile",
             {"Begin of file:", "Dateianfang:", "Début du fichier :", "Inicio del archivo:",
              "Inizio del file:"}},
            // 81
            {"DispatchNoteEndOfFile",
             {"End of file:", "Dateiende:", "Fin du fichier :", "Fin del archivo:",
              "Fine del file:"}},
            // 82
            {"DispatchNoteBeginOfFileHex",
             {"Begin of file (Hex-encoded):", "Dateianfang (hexadezimal):",
              "Début du fichier (hexadécimal) :", "Inicio del archivo (hexadecimal):",
              "Inizio del file (esadecimale):"}},
            // 83
            {"DispatchNoteEndOfFileHex",
             {"End of file (Hex-encoded):", "Dateiende (hexadezimal):",
              "Fin du fichier (hexadécimal) :", "Fin del archivo (hexadecimal):",
              "Fine del file (esadecimale):"}},
            // 84
            {"DispatchNoteCreationDate",
             {"Date of creation", "Erstellungsdatum", "Date de création", "Fecha de creación",
              "Data di creazione"}},
            // 85
            {"DispatchNoteExecutionDate",
             {"Date of execution", "Ausführungsdatum", "Date d'exécution", "Fecha de ejecución",
              "Data di esecuzione"}},
            // 86
            {"DispatchNoteMaturityDate",
             {"Maturity date", "Fälligkeitsdatum", "Date d'échéance", "Fecha de vencimiento",
              "Data di scadenza"}},
            // 87
            {"DispatchNoteNumberOfCRecords",
             {"Number of C-records", "Anzahl der C-Sätze", "Nombre d'enregistrements C",
              "Número de registros C", "Numero di record C"}},
            // 88
            {"DispatchNoteSumOfEuroAmounts",
             {"Sum of Euro amounts", "Summe der Euro-Beträge", "Somme des montants en euros",
              "Suma de los importes en euros", "Somma degli importi in euro"}},
            // 89
            {"DispatchNoteSumOfAccountNumbers",
             {"Sum of account numbers", "Summe der Kontonummern", "Somme des numéros de compte",
              "Suma de los números de cuenta", "Somma dei numeri di conto"}},
            // 90
            {"DispatchNoteSumOfBankCodes",
             {"Sum of bankcode numbers", "Summe der Bankleitzahlen", "Somme des codes banque",
              "Suma de los códigos bancarios", "Somma dei codici bancari"}},
            // 91
            {"DispatchNoteBankCode",
             {"Ordering bankcode number", "Bankleitzahl des Auftraggebers",
              "Code banque du donneur d'ordre", "Código bancario del ordenante",
              "Codice bancario dell'ordinante"}},
            // 92
            {"DispatchNoteCustomerName",
             {"Ordering customer name", "Name des Auftraggebers", "Nom du donneur d'ordre",
              "Nombre del ordenante", "Nome dell'ordinante"}},
            // 93
            {"DispatchNoteAccountNumber",
             {"Ordering account number", "Kontonummer des Auftraggebers",
              "Numéro de compte du donneur d'ordre", "Número de cuenta del ordenante",
              "Numero di conto dell'ordinante"}},
            // 94
            {"DispatchNoteNumberOfTRecords",
             {"Number of T-records", "Anzahl der T-Sätze", "Nombre d'enregistrements T",
              "Número de registros T", "Numero di record T"}},
            // 95
            {"DispatchNoteNumberOfPayments",
             {"Number of payment records", "Anzahl der Zahlungssätze",
              "Nombre d'enregistrements de paiement", "Número de registros de pago",
              "Numero di record di pagamento"}},
            // 96
            {"DispatchNoteSumOfAllAmounts",
             {"Sum of all payment amounts", "Summe aller Zahlungsbeträge",
              "Somme de tous les montants", "Suma de todos los importes",
              "Somma di tutti gli importi"}},
            // 97
            {"DispatchNoteCustomerId",
             {"Ordering customer number", "Kundennummer des Auftraggebers",
              "Numéro de client du donneur d'ordre", "Número de cliente del ordenante",
              "Numero cliente dell'ordinante"}},
            // 98
            {"DispatchNoteSequentialNumber",
             {"Sequential number", "Laufende Nummer", "Numéro d'ordre", "Número correlativo",
              "Numero progressivo"}},
            // 99
            {"DispatchNoteFileId",
             {"File id", "Datei-ID", "Identifiant du fichier", "ID del archivo", "ID del file"}},
            // 100
            {"DispatchNoteCollectorReference",
             {"Collector reference", "Referenz des Einreichers", "Référence du remettant",
              "Referencia del presentador", "Riferimento del presentatore"}},
            // 101
            {"DispatchNoteFilename",
             {"File name", "Dateiname", "Nom du fichier", "Nombre del archivo", "Nome del file"}},
            // 102
            {"DispatchNoteDTAZVIndent",
             {"                                  ", "                                        ",
              "                                  ", "                                        ",
              "                                        "}},
            // 103
            {"PleaseSelectAccountForInitialization",
             {"Please select the account to be initialised.",
              "Bitte wählen Sie das zu initialisierende Konto aus.",
              "Veuillez sélectionner le compte à initialiser.",
              "Seleccione la cuenta que desea inicializar.",
              "Selezionare il conto da inizializzare."}},
            // 104
            {"CompressingData",
             {"Compressing data...", "Daten werden komprimiert...", "Compression des données...",
              "Comprimiendo datos...", "Compressione dei dati in corso..."}},
            // 105
            {"EndSecMsg",
             {"Secure Messaging ended.", "Secure Messaging beendet.", "Secure Messaging terminé.",
              "Secure Messaging finalizado.", "Secure Messaging terminato."}},
            // 106
            {"ErrorPinTimeout",
             {"The time for entering the PIN has expired. Please try again.",
              "Die Zeit für die PIN-Eingabe ist abgelaufen. Bitte versuchen Sie es erneut.",
              "Le délai de saisie du PIN a expiré. Veuillez réessayer.",
              "Se ha agotado el tiempo para introducir el PIN. Inténtelo de nuevo.",
              "Il tempo per l'inserimento del PIN è scaduto. Riprovare."}},
            // 107
            {"ErrorWrongPinLength",
             {"The PIN you have entered has an invalid length.",
              "Die eingegebene PIN hat eine ungültige Länge.",
              "Le PIN saisi a une longueur non valide.",
              "El PIN introducido tiene una longitud no válida.",
              "Il PIN inserito ha una lunghezza non valida."}},
            // 108
            {"ErrorUnclassifiedException",
             {"An unexpected error has occurred.", "Es ist ein unerwarteter Fehler aufgetreten.",
              "Une erreur inattendue s'est produite.", "Se ha producido un error inesperado.",
              "Si è verificato un errore imprevisto."}},
            // 109
            {"ErrorPluginDeactivated",
             {"The plug-in is deactivated because no parameters were given.",
              "Das Plug-in ist deaktiviert, da keine Parameter übergeben wurden.",
              "Le plug-in est désactivé car aucun paramètre n'a été transmis.",
              "El plug-in está desactivado porque no se han transmitido parámetros.",
              "Il plug-in è disattivato perché non sono stati trasmessi parametri."}},
            // 110
            {"unknown", {"unknown", "unknown", "unknown", "unknown", "unknown"}},
            // 111
            {"ErrorPluginNotCompletelyVisible",
             {"The plug-in is not completely visible. Please make sure that the whole plug-in area is visible and try again.",
              "Das Plug-in ist nicht vollständig sichtbar. Bitte stellen Sie sicher, dass der gesamte Bereich des Plug-ins sichtbar ist, und versuchen Sie es erneut.",
              "Le plug-in n'est pas entièrement visible. Veuillez vous assurer que toute la zone du plug-in est visible et réessayer.",
              "El plug-in no es completamente visible. Asegúrese de que toda el área del plug-in sea visible e inténtelo de nuevo.",
              "Il plug-in non è completamente visibile. Assicurarsi che l'intera area del plug-in sia visibile e riprovare."}},
            // 112
            {"ErrorNewPinsAreNotEqual",
             {"The new ${pinLabel} and the repeated new ${pinLabel} do not match.",
              "Die neue ${pinLabel} stimmt nicht mit der wiederholt eingegebenen neuen ${pinLabel} überein.",
              "Le nouveau ${pinLabel} et la confirmation du nouveau ${pinLabel} ne correspondent pas.",
              "El nuevo ${pinLabel} y la repetición del nuevo ${pinLabel} no coinciden.",
              "Il nuovo ${pinLabel} e la ripetizione del nuovo ${pinLabel} non corrispondono."}},
            // 113
            {"ErrorWrongPIN",
             {"The ${pinLabel} you have entered is incorrect. ",
              "Die eingegebene ${pinLabel} ist falsch.", "Le ${pinLabel} saisi est incorrect. ",
              "El ${pinLabel} introducido es incorrecto. ",
              "Il ${pinLabel} inserito non è corretto. "}},
            // 114
            {"ErrorPinFormatMismatch",
             {"The ${pinLabel} has an invalid format.",
              "Die eingegebene ${pinLabel} hat ein ungültiges Format.",
              "Le format du ${pinLabel} n'est pas valide.",
              "El formato del ${pinLabel} no es válido.",
              "Il formato del ${pinLabel} non è valido."}},
            // 115
            {
                "ErrorPinRegexMismatch", {"The ${pinLabel} has an invalid format. A ${pinLabel} must match the following pattern: ${regexDescription}", "Die eingegebene ${pinLabel} hat ein ungültiges Format. Eine ${pinLabel} muss dem folgenden Muster entsprechen: ${regexDescription}", "Le format du ${pinLabel} n'est pas valide. Un ${pinLabel} doit correspondre au modèle suivant : ${regexDescription}", "El formato del ${pinLabel} no es válido. Un ${pinLabel} debe corresponder al siguiente patrón: ${regexDescription}", "Il formato del ${pinLabel} non è valido. Un ${pinLabel} deve corrispondere al seguente modello: ${regexDescription}"}},
            // 116
            {"ErrorAccessingFileName",
             {"Error accessing file '${filename}'. Please check if the correct file is chosen and if it is readable.", "Auf die Datei '${filename}' kann nicht zugegriffen werden. Stellen Sie sicher, dass die richtige Datei ausgewählt ist und dass Sie über ausreichende Zugriffsrechte verfügen.", "Erreur d'accès au fichier '${filename}'. Veuillez vérifier que le bon fichier est sélectionné et qu'il est lisible.", "Error al acceder al archivo '${filename}'. Compruebe que ha seleccionado el archivo correcto y que se puede leer.", "Errore durante l'accesso al file '${filename}'. Verificare che sia stato selezionato il file corretto e che sia leggibile."}},
            // 117
            {"ErrorAccessingFile",
             {"Error accessing the file. Please check if the correct file is chosen and if it is readable.",
              "Auf die Datei kann nicht zugegriffen werden. Stellen Sie sicher, dass die richtige Datei ausgewählt ist und dass Sie über ausreichende Zugriffsrechte verfügen.",
              "Erreur d'accès au fichier. Veuillez vérifier que le bon fichier est sélectionné et qu'il est lisible.",
              "Error al acceder al archivo. Compruebe que ha seleccionado el archivo correcto y que se puede leer.",
              "Errore durante l'accesso al file. Verificare che sia stato selezionato il file corretto e che sia leggibile."}},
            // 118
            {"ErrorEmptyFileNameSelected",
             {"The selected file '${filename}' contains no data.",
              "Die ausgewählte Datei '${filename}' enthält keine Daten.",
              "Le fichier sélectionné '${filename}' ne contient aucune donnée.",
              "El archivo seleccionado '${filename}' no contiene datos.",
              "Il file selezionato '${filename}' non contiene dati."}},
            // 119
            {"ErrorEmptyFileSelected",
             {"The selected file contains no data.", "Die ausgewählte Datei enthält keine Daten.",
              "Le fichier sélectionné ne contient aucune donnée.",
              "El archivo seleccionado no contiene datos.",
              "Il file selezionato non contiene dati."}},
            // 120
            {"ErrorInvalidDTAFile",
             {"Error parsing DTA file. Illegal Format.",
              "Fehler beim Lesen der DTA-Datei. Ungültiges Format.",
              "Erreur lors de l'analyse du fichier DTA. Format non valide.",
              "Error al analizar el archivo DTA. Formato no válido.",
              "Errore durante l'analisi del file DTA. Formato non valido."}},
            // 121
            {"ErrorInvalidSEPAFile",
             {"Error parsing SEPA file. Illegal Format.",
              "Fehler beim Lesen der SEPA-Datei. Ungültiges Format.",
              "Erreur lors de l'analyse du fichier SEPA. Format non valide.",
              "Error al analizar el archivo SEPA. Formato no válido.",
              "Errore durante l'analisi del file SEPA. Formato non valido."}},
            // 122
            {"ErrorPrintingDispatchNoteFailed",
             {"Printing of dispatch note failed or user has cancelled.",
              "Der Druck des Begleitzettels ist fehlgeschlagen oder wurde abgebrochen.",
              "L'impression du bordereau d'accompagnement a échoué ou a été annulée par l'utilisateur.",
              "La impresión de la hoja de acompañamiento ha fallado o ha sido cancelada por el usuario.",
              "La stampa della distinta di accompagnamento non è riuscita o è stata annullata dall'utente."}},
            // 123
            {"ErrorPrintingIniLetterFailed",
             {"Printing of ini letter failed or user has cancelled.",
              "Der Druck des INI-Briefs ist fehlgeschlagen oder wurde abgebrochen.",
              "L'impression de la lettre INI a échoué ou a été annulée par l'utilisateur.",
              "La impresión de la carta INI ha fallado o ha sido cancelada por el usuario.",
              "La stampa della lettera INI non è riuscita o è stata annullata dall'utente."}},
            // 124
            {"ErrorUserBreak",
             {"The operation has been cancelled by the user.",
              "Der Vorgang wurde vom Benutzer abgebrochen.",
              "L'opération a été annulée par l'utilisateur.",
              "El usuario ha cancelado la operación.",
              "L'operazione è stata annullata dall'utente."}},
            // 125
            {"ErrorBankKeyHashValueMismatch",
             {"The hash value of the bank keys does not match the expected value. The connection is not secure. Please contact your bank.", "Der Hashwert der Bankschlüssel stimmt nicht mit dem erwarteten Wert überein. Die Verbindung ist nicht sicher. Bitte wenden Sie sich an Ihre Bank.",
              "La valeur de hachage des clés de la banque ne correspond pas à la valeur attendue. La connexion n'est pas sécurisée. Veuillez contacter votre banque.",
              "El valor hash de las claves del banco no coincide con el valor esperado. La conexión no es segura. Póngase en contacto con su banco.",
              "Il valore hash delle chiavi della banca non corrisponde al valore atteso. La connessione non è sicura. Contattare la propria banca."}},
            // 126
            {"ErrorOperationNotSupported",
             {"This operation is not supported.", "Dieser Vorgang wird nicht unterstützt.",
              "Cette opération n'est pas prise en charge.", "Esta operación no es compatible.",
              "Questa operazione non è supportata."}},
            // 127
            {"ErrorRequiredGtkVersionNotFound",
             {"The required GTK version was not found.",
              "Die benötigte GTK-Version wurde nicht gefunden.",
              "La version de GTK requise est introuvable.",
              "No se ha encontrado la versión de GTK necesaria.",
              "La versione di GTK richiesta non è stata trovata."}},
            // 128
            {"ErrorSecMsgInvalidXml",
             {"Invalid XML-Document.", "Fehlerhafte XML-Nachricht.", "Document XML non valide.",
              "Documento XML no válido.", "Documento XML non valido."}},
            // 129
            {"ErrorSecMsgInvalidCardCommand",
             {"Invalid card command.", "Nicht erlaubtes Kartenkommando.",
              "Commande de carte non autorisée.", "Comando de tarjeta no permitido.",
              "Comando della carta non consentito."}},
            // 130
            {"ErrorSecMsgNetworkError",
             {"Network error.", "Netzwerkfehler.", "Erreur réseau.", "Error de red.",
              "Errore di rete."}},
            // 131
            {"ErrorSecMsgNetworkTimeout",
             {"Network timeout.", "Timeout.", "Délai d'attente du réseau dépassé.",
              "Tiempo de espera de la red agotado.", "Timeout di rete."}},
            // 132
            {"ErrorSecMsgServerError",
             {"Server error.", "Serverfehler.", "Erreur du serveur.", "Error del servidor.",
              "Errore del server."}},
            // 133
            {"DiskPleaseEnterInitialPin",
             {"The key file does not have a ${pinLabel} yet. Please enter a new ${pinLabel}.",
              "Die Schlüsseldatei ist initial und besitzt noch keine ${pinLabel}. Bitte geben Sie Ihre gewünschte ${pinLabel} ein!",
              "Le fichier de clés n'a pas encore de ${pinLabel}. Veuillez saisir un nouveau ${pinLabel}.",
              "El archivo de claves todavía no tiene ${pinLabel}. Introduzca un nuevo ${pinLabel}.",
              "Il file delle chiavi non ha ancora un ${pinLabel}. Inserire un nuovo ${pinLabel}."}},
            // 134
            {"DiskPleaseReEnterInitialPin",
             {"The key file does not have a ${pinLabel} yet. Please re-enter the new ${pinLabel}.",
              "Die Schlüsseldatei ist initial und besitzt noch keine ${pinLabel}. Bitte geben Sie zur Sicherheit Ihre gewünschte ${pinLabel} erneut ein!",
              "Le fichier de clés n'a pas encore de ${pinLabel}. Veuillez confirmer le nouveau ${pinLabel}.",
              "El archivo de claves todavía no tiene ${pinLabel}. Vuelva a introducir el nuevo ${pinLabel}.",
              "Il file delle chiavi non ha ancora un ${pinLabel}. Ripetere il nuovo ${pinLabel}."}},
            // 135
            {"DiskPleaseEnterUserId",
             {"The key file does not contain a ${userIdLabel} yet. Please enter your ${userIdLabel}.",
              "Die Schlüsseldatei ist initial und besitzt noch keine ${userIdLabel}. Bitte geben Sie Ihre ${userIdLabel} ein!",
              "Le fichier de clés ne contient pas encore de valeur pour ${userIdLabel}. Veuillez saisir votre ${userIdLabel}.",
              "El archivo de claves todavía no contiene ningún ${userIdLabel}. Introduzca su ${userIdLabel}.",
              "Il file delle chiavi non contiene ancora un valore per ${userIdLabel}. Inserire il proprio ${userIdLabel}."}},
            // 136
            {"DiskIdentifyMedium",
             {"Identifying your key file...", "Schlüsseldatei wird identifiziert...",
              "Identification de votre fichier de clés...", "Identificando su archivo de claves...",
              "Identificazione del file delle chiavi in corso..."}},
            // 137
            {"DiskReadingMediumData",
             {"Reading key file...", "Schlüsseldatei wird gelesen...",
              "Lecture du fichier de clés...",
              "Leyendo el archivo de claves...",
              "Lettura del file delle chiavi in corso..."}},
            // 138
            {"DiskChangePin",
             {"You are going to change the ${pinLabel} of your key file.",
              "Im Folgenden können Sie die ${pinLabel} Ihrer Schlüsseldatei ändern.",
              "Vous allez modifier le ${pinLabel} de votre fichier de clés.",
              "A continuación cambiará el ${pinLabel} de su archivo de claves.",
              "Si sta per modificare il ${pinLabel} del file delle chiavi."}},
            // 139
            {"DiskSettingUpMedium",
             {"Setting up key file...", "Schlüsseldatei wird eingerichtet...",
              "Configuration du fichier de clés...", "Configurando el archivo de claves...",
              "Configurazione del file delle chiavi in corso..."}},
            // 140
            {"DiskCreatingMedium",
             {"Creating key file...", "Schlüsseldatei wird erzeugt...",
              "Création du fichier de clés...", "Creando el archivo de claves...",
              "Creazione del file delle chiavi in corso..."}},
            // 141
            {"DetailInfoWithBank",
             {" for bank (${countryCode}:${bankCode})",
              " für die Bank (${countryCode}:${bankCode})",
              " pour la banque (${countryCode}:${bankCode})",
              " para el banco (${countryCode}:${bankCode})",
              " per la banca (${countryCode}:${bankCode})"}},
            // 142
            {"DetailInfoWithUserId",
             {" for ${userIdLabel} '${userId}'", " für die ${userIdLabel} '${userId}'",
              " pour ${userIdLabel} '${userId}'", " para el ${userIdLabel} '${userId}'",
              " per ${userIdLabel} '${userId}'"}},
            // 143
            {"DetailInfoWithBankAndUserId",
             {" for bank (${countryCode}:${bankCode}) and ${userIdLabel} '${userId}'",
              " für die Bank (${countryCode}:${bankCode}) und die ${userIdLabel} '${userId}'",
              " pour la banque (${countryCode}:${bankCode}) et ${userIdLabel} '${userId}'",
              " para el banco (${countryCode}:${bankCode}) y el ${userIdLabel} '${userId}'",
              " per la banca (${countryCode}:${bankCode}) e ${userIdLabel} '${userId}'"}},
            // 144
            {"DiskInitDiskChooseNewOrExistingFile",
             {"You are going to initialise your key file${detailInfo}. Do you want to use an existing key file or should a new key file be generated?",
              "Im Folgenden initialisieren Sie Ihre Schlüsseldatei${detailInfo}. Soll eine existierende Datei verwendet werden, oder möchten Sie eine neue Datei anlegen?",
              "Vous allez initialiser votre fichier de clés${detailInfo}. Voulez-vous utiliser un fichier de clés existant ou en créer un nouveau ?",
              "A continuación inicializará su archivo de claves${detailInfo}. ¿Desea utilizar un archivo de claves existente o crear uno nuevo?",
              "Si sta per inizializzare il file delle chiavi${detailInfo}. Si desidera utilizzare un file delle chiavi esistente o crearne uno nuovo?"}},
            // 145
            {"DiskPleaseChooseFile",
             {"Please select a file by pressing the button '${ButtonTextBrowse}'.",
              "Wählen Sie dazu bitte über die Schaltfläche '${ButtonTextBrowse}' eine Schlüsseldatei aus.",
              "Veuillez sélectionner un fichier à l'aide du bouton '${ButtonTextBrowse}'.",
              "Seleccione un archivo pulsando el botón '${ButtonTextBrowse}'.",
              "Selezionare un file premendo il pulsante '${ButtonTextBrowse}'."}},
            // 146
            {"DiskPleaseChooseCreateFile",
             {"Please choose a file name for the new key file by pressing the button '${ButtonTextBrowse}'.",
              "Wählen Sie dazu bitte über die Schaltfläche '${ButtonTextBrowse}' den Namen der zu erzeugenden Schlüsseldatei aus.",
              "Veuillez choisir un nom pour le nouveau fichier de clés à l'aide du bouton '${ButtonTextBrowse}'.",
              "Elija un nombre para el nuevo archivo de claves pulsando el botón '${ButtonTextBrowse}'.",
              "Scegliere un nome per il nuovo file delle chiavi premendo il pulsante '${ButtonTextBrowse}'."}},
            // 147
            {"DiskCreateFileName",
             {"The following key file will be created: ${filename}. You can select a different file name by using the button '${ButtonTextBrowse}'.",
              "Dazu wird folgende Datei erzeugt: ${filename}. Über die Schaltfläche '${ButtonTextBrowse}' können Sie einen anderen Dateinamen wählen.",
              "Le fichier de clés suivant va être créé : ${filename}. Vous pouvez choisir un autre nom de fichier à l'aide du bouton '${ButtonTextBrowse}'.",
              "Se creará el siguiente archivo de claves: ${filename}. Puede elegir otro nombre de archivo con el botón '${ButtonTextBrowse}'.",
              "Verrà creato il seguente file delle chiavi: ${filename}. È possibile scegliere un altro nome di file con il pulsante '${ButtonTextBrowse}'."}},
            // 148
            {"DiskUseFileName",
             {"The following key file is used: ${filename}. You can select a different key file by using the button '${ButtonTextBrowse}'.",
              "Dazu wird folgende Datei verwendet: ${filename}. Über die Schaltfläche '${ButtonTextBrowse}' können Sie einen anderen Dateinamen wählen.",
              "Le fichier de clés suivant est utilisé : ${filename}. Vous pouvez choisir un autre fichier de clés à l'aide du bouton '${ButtonTextBrowse}'.",
              "Se utiliza el siguiente archivo de claves: ${filename}. Puede elegir otro archivo de claves con el botón '${ButtonTextBrowse}'.",
              "Viene utilizzato il seguente file delle chiavi: ${filename}. È possibile scegliere un altro file delle chiavi con il pulsante '${ButtonTextBrowse}'."}},
            // 149
            {"DiskInitDiskNewFile",
             {"Initialisation with a newly created key file${detailInfo}. ",
              "Initialisierung mittels einer neu zu erzeugenden Schlüsseldatei${detailInfo}. ",
              "Initialisation avec un nouveau fichier de clés${detailInfo}. ",
              "Inicialización con un archivo de claves nuevo${detailInfo}. ",
              "Inizializzazione con un nuovo file delle chiavi${detailInfo}. "}},
            // 150
            {"DiskInitDiskExistingFile",
             {"Initialisation using an existing key file${detailInfo}. ",
              "Initialisierung mittels einer existierenden Schlüsseldatei${detailInfo}. ",
              "Initialisation avec un fichier de clés existant${detailInfo}. ",
              "Inicialización con un archivo de claves existente${detailInfo}. ",
              "Inizializzazione con un file delle chiavi esistente${detailInfo}. "}},
            // 151
            {"DiskInitDiskInProgress",
             {"Your key file '${filename}' is being initialised${detailInfo}.",
              "Initialsierung der Schlüsseldatei '${filename}'${detailInfo}.",
              "Votre fichier de clés '${filename}' est en cours d'initialisation${detailInfo}.",
              "Se está inicializando su archivo de claves '${filename}'${detailInfo}.",
              "Inizializzazione del file delle chiavi '${filename}'${detailInfo} in corso."}},
            // 152
            {"DiskSelectKeyFileName",
             {"You have selected the following key file: ${filename}.You can select a different key file by using the button '${ButtonTextBrowse}'.",
              "Sie haben folgende Schlüsseldatei ausgewählt: ${filename}. Über die Schaltfläche '${ButtonTextBrowse}' können Sie eine andere Schlüsseldatei wählen.",
              "Vous avez sélectionné le fichier de clés suivant : ${filename}. Vous pouvez choisir un autre fichier de clés à l'aide du bouton '${ButtonTextBrowse}'.",
              "Ha seleccionado el siguiente archivo de claves: ${filename}. Puede elegir otro archivo de claves con el botón '${ButtonTextBrowse}'.",
              "È stato selezionato il seguente file delle chiavi: ${filename}. È possibile scegliere un altro file delle chiavi con il pulsante '${ButtonTextBrowse}'."}},
            // 153
            {"DiskSelectKeyFile",
             {"But there is no key file selected. Please select a file by pressing the button '${ButtonTextBrowse}'.",
              "Zur Zeit ist keine neue Schlüsseldatei ausgewählt. Wählen Sie bitte über die Schaltfläche '${ButtonTextBrowse}' eine Schlüsseldatei aus.",
              "Aucun fichier de clés n'est sélectionné. Veuillez sélectionner un fichier à l'aide du bouton '${ButtonTextBrowse}'.",
              "No hay ningún archivo de claves seleccionado. Seleccione un archivo pulsando el botón '${ButtonTextBrowse}'.",
              "Nessun file delle chiavi selezionato. Selezionare un file premendo il pulsante '${ButtonTextBrowse}'."}},
            // 154
            {"DiskSelectNewKeyFileName",
             {"The following new key file will be created: ${filename}. You can select a different key file by using the button '${ButtonTextBrowse}'.", "Es wird folgende neue Schlüsseldatei erstellt: ${filename}. Wählen Sie bitte über die Schaltfläche '${ButtonTextBrowse}' eine neue Schlüsseldatei aus.",
              "Le nouveau fichier de clés suivant va être créé : ${filename}. Vous pouvez choisir un autre fichier de clés à l'aide du bouton '${ButtonTextBrowse}'.",
              "Se creará el siguiente archivo de claves nuevo: ${filename}. Puede elegir otro archivo de claves con el botón '${ButtonTextBrowse}'.",
              "Verrà creato il seguente nuovo file delle chiavi: ${filename}. È possibile scegliere un altro file delle chiavi con il pulsante '${ButtonTextBrowse}'."}},
            // 155
            {"DiskSelectNewKeyFile",
             {"Currently there is no new key file selected. Please select a new key file by pressing the button '${ButtonTextBrowse}'.",
              "Zur Zeit ist keine neue Schlüsseldatei ausgewählt. Über die Schaltfläche '${ButtonTextBrowse}' können Sie eine andere Schlüsseldatei wählen.",
              "Aucun nouveau fichier de clés n'est sélectionné. Veuillez sélectionner un nouveau fichier de clés à l'aide du bouton '${ButtonTextBrowse}'.",
              "No hay ningún archivo de claves nuevo seleccionado. Seleccione un archivo de claves nuevo pulsando el botón '${ButtonTextBrowse}'.",
              "Nessun nuovo file delle chiavi selezionato. Selezionare un nuovo file delle chiavi premendo il pulsante '${ButtonTextBrowse}'."}},
            // 156
            {"DiskPleaseEnterUserIdForRdh1Disk",
             {"Please choose a ${userIdLabel} for your key file.",
              "Bitte vergeben Sie eine ${userIdLabel} für Ihre Diskette.",
              "Veuillez définir votre ${userIdLabel} pour le fichier de clés.",
              "Elija un ${userIdLabel} para su archivo de claves.",
              "Definire il proprio ${userIdLabel} per il file delle chiavi."}},
            // 157
            {"DiskMediumInitialisedSuccessfully",
             {"Your key file has been initialized successfully. Your public keys are being transmitted.",
              "Ihre Schlüsseldatei wurde erfolgreich initialisiert. Ihre öffentlichen Schlüssel werden übertragen.",
              "Votre fichier de clés a été initialisé avec succès. Vos clés publiques sont en cours de transmission.",
              "Su archivo de claves se ha inicializado correctamente. Se están transmitiendo sus claves públicas.",
              "Il file delle chiavi è stato inizializzato correttamente. Le chiavi pubbliche vengono trasmesse."}},
            // 158
            {"DiskAccountNotClearPleaseSelect",
             {"The key file contains several accounts. Please select the account to be used.",
              "Die Schlüsseldatei enthält mehrere Konten. Bitte wählen Sie das zu verwendende Konto aus.",
              "Le fichier de clés contient plusieurs comptes. Veuillez sélectionner le compte à utiliser.",
              "El archivo de claves contiene varias cuentas. Seleccione la cuenta que desea utilizar.",
              "Il file delle chiavi contiene più conti. Selezionare il conto da utilizzare."}},
            // 159
            {"DiskPleaseEnterNewPinForNewMedium",
             {"Please enter a new ${pinLabel} for the new key file.",
              "Bitte geben Sie eine neue ${pinLabel} für die neue Schlüsseldatei ein.",
              "Veuillez saisir un nouveau ${pinLabel} pour le nouveau fichier de clés.",
              "Introduzca un nuevo ${pinLabel} para el nuevo archivo de claves.",
              "Inserire un nuovo ${pinLabel} per il nuovo file delle chiavi."}},
            // 160
            {"DiskPleaseEnterNewPinAgainForNewMedium",
             {"Please re-enter new ${pinLabel} for the new key file.",
              "Bitte wiederholen Sie die neue ${pinLabel} für die neue Schlüsseldatei.",
              "Veuillez confirmer le nouveau ${pinLabel} pour le nouveau fichier de clés.",
              "Vuelva a introducir el nuevo ${pinLabel} para el nuevo archivo de claves.",
              "Ripetere il nuovo ${pinLabel} per il nuovo file delle chiavi."}},
            // 161
            {"ErrorDiskBankNotFoundOnMedium",
             {"There is no entry for the bank in the selected key file. Please check your key file.",
              "In der Schlüsseldatei wurde kein Eintrag für die Bank gefunden. Bitte prüfen Sie, ob Sie die richtige Schlüsseldatei ausgewählt haben.",
              "Le fichier de clés sélectionné ne contient aucune entrée pour la banque. Veuillez vérifier votre fichier de clés.",
              "El archivo de claves seleccionado no contiene ninguna entrada para el banco. Compruebe su archivo de claves.",
              "Il file delle chiavi selezionato non contiene alcuna voce per la banca. Verificare il file delle chiavi."}},
            // 162
            {"ErrorDiskBankNotFoundOnMediumWithBank",
             {"There is no entry for bankcode ${bankCode} in the selected key file. Please check your key file.",
              "In der Schlüsseldatei wurde kein Eintrag für die Bankleitzahl ${bankCode} gefunden. Bitte prüfen Sie, ob Sie die richtige Schlüsseldatei ausgewählt haben.",
              "Le fichier de clés sélectionné ne contient aucune entrée pour le code banque ${bankCode}. Veuillez vérifier votre fichier de clés.",
              "El archivo de claves seleccionado no contiene ninguna entrada para el código bancario ${bankCode}. Compruebe su archivo de claves.",
              "Il file delle chiavi selezionato non contiene alcuna voce per il codice bancario ${bankCode}. Verificare il file delle chiavi."}},
            // 163
            {"ErrorDiskBankOrUserNotFoundOnMedium",
             {"There is no entry for ${userIdLabel} '${userId}' in the selected key file. Please check your key file.",
              "In der Schlüsseldatei wurde kein Eintrag für die ${userIdLabel} '${userId}' gefunden. Bitte prüfen Sie, ob Sie die richtige Schlüsseldatei ausgewählt haben.",
              "Le fichier de clés sélectionné ne contient aucune entrée pour ${userIdLabel} '${userId}'. Veuillez vérifier votre fichier de clés.",
              "El archivo de claves seleccionado no contiene ninguna entrada para el ${userIdLabel} '${userId}'. Compruebe su archivo de claves.",
              "Il file delle chiavi selezionato non contiene alcuna voce per ${userIdLabel} '${userId}'. Verificare il file delle chiavi."}},
            // 164
            {"ErrorDiskBankOrUserNotFoundOnMediumWithBank",
             {"There is no entry for bankcode ${bankCode} and ${userIdLabel} '${userId}' in the selected key file. Please check your key file.",
              "In der Schlüsseldatei wurde kein Eintrag für die Bankleitzahl ${bankCode} und die ${userIdLabel} '${userId}' gefunden. Bitte prüfen Sie, ob Sie die richtige Schlüsseldatei ausgewählt haben",
              "Le fichier de clés sélectionné ne contient aucune entrée pour le code banque ${bankCode} et ${userIdLabel} '${userId}'. Veuillez vérifier votre fichier de clés.",
              "El archivo de claves seleccionado no contiene ninguna entrada para el código bancario ${bankCode} y el ${userIdLabel} '${userId}'. Compruebe su archivo de claves.",
              "Il file delle chiavi selezionato non contiene alcuna voce per il codice bancario ${bankCode} e ${userIdLabel} '${userId}'. Verificare il file delle chiavi."}},
            // 165
            {"ErrorDiskInvalidBankSignature",
             {"The bank signature is invalid. The operation has been cancelled for security reasons.",
              "Die Banksignatur ist ungültig. Der Vorgang wurde aus Sicherheitsgründen abgebrochen.",
              "La signature de la banque n'est pas valide. L'opération a été annulée pour des raisons de sécurité.",
              "La firma del banco no es válida. La operación se ha cancelado por motivos de seguridad.",
              "La firma della banca non è valida. L'operazione è stata annullata per motivi di sicurezza."}},
            // 166
            {"ErrorDiskMalformedPinFixedLength",
             {"The ${pinLabel} is invalid. A ${pinLabel} must consist of ${length} characters and must contain at least one of the following characters: . < > ( ) + - & ? * ; , % : \" ' \\ =",
              "Die eingegebene ${pinLabel} ist nicht gültig. Eine ${pinLabel} muss ${length} Zeichen lang sein und muss mindestens eines der folgenden Zeichen enthalten: . < > ( ) + - & ? * ; , % : \" ' \\ =", "Le ${pinLabel} n'est pas valide. Un ${pinLabel} doit comporter ${length} caractères et contenir au moins l'un des caractères suivants : . < > ( ) + - & ? * ; , % : \" ' \\ =",
              "El ${pinLabel} no es válido. Un ${pinLabel} debe tener ${length} caracteres y contener al menos uno de los siguientes caracteres: . < > ( ) + - & ? * ; , % : \" ' \\ =",
              "Il ${pinLabel} non è valido. Un ${pinLabel} deve essere composto da ${length} caratteri e contenere almeno uno dei seguenti caratteri: . < > ( ) + - & ? * ; , % : \" ' \\ ="}},
            // 167
            {"ErrorDiskMalformedPinVarLength",
             {"The ${pinLabel} is invalid. A ${pinLabel} must consist of at least ${minLength} and at most ${maxLength} characters and must contain at least one of the following characters: . < > ( ) + - & ? * ; , % : \" ' \\ =",
              "Die eingegebene ${pinLabel} ist nicht gültig. Eine ${pinLabel} muss zwischen ${minLength} und ${maxLength} Zeichen lang sein und muss mindestens eines der folgenden Zeichen enthalten: . < > ( ) + - & ? * ; , % : \" ' \\ =",
              "Le ${pinLabel} n'est pas valide. Un ${pinLabel} doit comporter au moins ${minLength} et au plus ${maxLength} caractères et contenir au moins l'un des caractères suivants : . < > ( ) + - & ? * ; , % : \" ' \\ =",
              "El ${pinLabel} no es válido. Un ${pinLabel} debe tener como mínimo ${minLength} y como máximo ${maxLength} caracteres y contener al menos uno de los siguientes caracteres: . < > ( ) + - & ? * ; , % : \" ' \\ =",
              "Il ${pinLabel} non è valido. Un ${pinLabel} deve essere composto da almeno ${minLength} e al massimo ${maxLength} caratteri e contenere almeno uno dei seguenti caratteri: . < > ( ) + - & ? * ; , % : \" ' \\ ="}},
            // 168
            {"ErrorDiskMediumNotSupported",
             {"The selected key file is not supported.",
              "Die ausgewählte Schlüsseldatei wird nicht unterstützt.",
              "Le fichier de clés sélectionné n'est pas pris en charge.",
              "El archivo de claves seleccionado no es compatible.",
              "Il file delle chiavi selezionato non è supportato."}},
            // 169
            {"ErrorDiskWrongMedium",
             {"The selected key file is not the expected one. Please select the correct key file.",
              "Die ausgewählte Schlüsseldatei ist nicht die erwartete. Bitte wählen Sie die richtige Schlüsseldatei aus.",
              "Le fichier de clés sélectionné n'est pas celui attendu. Veuillez sélectionner le bon fichier de clés.",
              "El archivo de claves seleccionado no es el esperado. Seleccione el archivo de claves correcto.",
              "Il file delle chiavi selezionato non è quello previsto. Selezionare il file delle chiavi corretto."}},
            // 170
            {"ErrorDiskPinChangeNotSupported",
             {"Changing the ${pinLabel} is not supported by the selected key file.",
              "Das Ändern der ${pinLabel} wird von der Schlüsseldatei nicht unterstützt.",
              "La modification du ${pinLabel} n'est pas prise en charge par le fichier de clés sélectionné.",
              "El archivo de claves seleccionado no permite cambiar el ${pinLabel}.",
              "La modifica del ${pinLabel} non è supportata dal file delle chiavi selezionato."}},
            // 171
            {"ErrorDiskErrorAccessingKeyFile",
             {"Error while accessing key file ${filename}. Please check if the correct key file is chosen and if it is readable and writable.",
              "Auf die Schlüsseldatei '${filename}' kann nicht zugegriffen werden. Stellen Sie sicher, dass die richtige Schlüsseldatei ausgewählt ist und dass Sie über ausreichende Lese- und Schreibrechte verfügen.",
              "Erreur lors de l'accès au fichier de clés ${filename}. Veuillez vérifier que le bon fichier de clés est sélectionné et qu'il est accessible en lecture et en écriture.",
              "Error al acceder al archivo de claves ${filename}. Compruebe que ha seleccionado el archivo de claves correcto y que se puede leer y escribir.",
              "Errore durante l'accesso al file delle chiavi ${filename}. Verificare che sia stato selezionato il file delle chiavi corretto e che sia leggibile e scrivibile."}},
            // 172
            {"ErrorDiskInvalidUserIdForRdh1Disk",
             {"The ${userIdLabel} does not seem to be valid. The ${userIdLabel} must be at least 1 and at most 8 characters long.",
              "Die eingegebene ${userIdLabel} ist nicht gültig. Die ${userIdLabel} muss zwischen 1 und 8 Zeichen lang sein.",
              "La valeur saisie pour ${userIdLabel} ne semble pas valide. Le champ ${userIdLabel} doit comporter entre 1 et 8 caractères.",
              "El ${userIdLabel} no parece válido. El ${userIdLabel} debe tener entre 1 y 8 caracteres.",
              "Il valore inserito per ${userIdLabel} non sembra valido. Il campo ${userIdLabel} deve contenere da 1 a 8 caratteri."}},
            // 173
            {"CardPleaseInsertMedium",
             {"Please insert your signature card!", "Bitte legen Sie Ihre Signaturkarte ein!",
              "Veuillez insérer votre carte de signature !", "¡Inserte su tarjeta de firma!",
              "Inserire la carta di firma!"}},
            // 174
            {"ChipTanPleaseInsertMedium",
             {"Please insert your chip card!", "Bitte legen Sie Ihre Chipkarte ein!",
              "Veuillez insérer votre carte à puce !", "¡Inserte su tarjeta chip!",
              "Inserire la carta con chip!"}},
            // 175
            {"CardPleaseEnterInitialPin",
             {"The signature card does not have a ${pinLabel} yet. Please enter a new ${pinLabel}.",
              "Die Signaturkarte ist initial und besitzt noch keine ${pinLabel}. Bitte geben Sie Ihre gewünschte ${pinLabel} ein!",
              "La carte de signature n'a pas encore de ${pinLabel}. Veuillez saisir un nouveau ${pinLabel}.",
              "La tarjeta de firma todavía no tiene ${pinLabel}. Introduzca un nuevo ${pinLabel}.",
              "La carta di firma non ha ancora un ${pinLabel}. Inserire un nuovo ${pinLabel}."}},
            // 176
            {"CardChangeTransportPinOnCardReader",
             {"The signature card contains a transport ${pinLabel}.The transport ${pinLabel} must be changed before using. Please enter your transport ${pinLabel} first before entering your new ${pinLabel} twice.", "Die Signaturkarte besitzt noch eine Transport-${pinLabel}. Diese muss vor der ersten Benutzung geändert werden. Geben Sie dazu zunächst die Transport-${pinLabel} und anschließend zweimal Ihre neue ${pinLabel} ein.",
              "La carte de signature contient un ${pinLabel} de transport. Le ${pinLabel} de transport doit être modifié avant la première utilisation. Veuillez d'abord saisir votre ${pinLabel} de transport, puis deux fois votre nouveau ${pinLabel}.",
              "La tarjeta de firma contiene un ${pinLabel} de transporte. El ${pinLabel} de transporte debe cambiarse antes del primer uso. Introduzca primero su ${pinLabel} de transporte y después dos veces su nuevo ${pinLabel}.",
              "La carta di firma contiene un ${pinLabel} di trasporto. Il ${pinLabel} di trasporto deve essere modificato prima del primo utilizzo. Inserire prima il ${pinLabel} di trasporto e poi due volte il nuovo ${pinLabel}."}},
            // 177
            {"CardInitializePinOnCardReader",
             {"The signature card is an initial card and does not have a ${pinLabel} yet. Before using the card for the first time, you must define the desired ${pinLabel} by entering it twice at the card reader.",
              "Die Signaturkarte ist initial und besitzt noch keine ${pinLabel}. Diese muss vor der ersten Benutzung festgelegt werden. Geben Sie dazu zweimal Ihre gewünschte ${pinLabel} am Kartenleser ein.",
              "La carte de signature est une carte vierge et n'a pas encore de ${pinLabel}. Avant la première utilisation, vous devez définir le ${pinLabel} souhaité en le saisissant deux fois sur le lecteur de cartes.",
              "La tarjeta de firma es una tarjeta inicial y todavía no tiene ${pinLabel}. Antes de utilizar la tarjeta por primera vez, debe definir el ${pinLabel} deseado introduciéndolo dos veces en el lector de tarjetas.",
              "La carta di firma è una carta iniziale e non ha ancora un ${pinLabel}. Prima di utilizzare la carta per la prima volta è necessario definire il ${pinLabel} desiderato inserendolo due volte sul lettore di carte."}},
            // 178
            {"CardPleaseEnterTransportPin",
             {"The signature card contains a transport ${pinLabel}.The transport ${pinLabel} must be changed before using. Please enter the transport ${pinLabel} now.",
              "Die Signaturkarte besitzt noch eine Transport-${pinLabel}. Diese muss vor der ersten Benutzung geändert werden. Bitte geben Sie daher zunächst die Transport-${pinLabel} ein.", "La carte de signature contient un ${pinLabel} de transport. Le ${pinLabel} de transport doit être modifié avant la première utilisation. Veuillez maintenant saisir le ${pinLabel} de transport.", "La tarjeta de firma contiene un ${pinLabel} de transporte. El ${pinLabel} de transporte debe cambiarse antes del primer uso. Introduzca ahora el ${pinLabel} de transporte.", "La carta di firma contiene un ${pinLabel} di trasporto. Il ${pinLabel} di trasporto deve essere modificato prima del primo utilizzo. Inserire ora il ${pinLabel} di trasporto."}},
            // 179
            {"CardPleaseEnterUserId",
             {"The signature card does not contain a ${userIdLabel} yet. Please enter your ${userIdLabel}.",
              "Die Signaturkarte ist initial und besitzt noch keine ${userIdLabel}. Bitte geben Sie Ihre ${userIdLabel} ein!",
              "La carte de signature ne contient pas encore de valeur pour ${userIdLabel}. Veuillez saisir votre ${userIdLabel}.",
              "La tarjeta de firma todavía no contiene ningún ${userIdLabel}. Introduzca su ${userIdLabel}.",
              "La carta di firma non contiene ancora un valore per ${userIdLabel}. Inserire il proprio ${userIdLabel}."}},
            // 180
            {"CardIdentifyMedium",
             {"Identifying your signature card...", "Signaturkarte wird identifiziert...",
              "Identification de votre carte de signature...",
              "Identificando su tarjeta de firma...",
              "Identificazione della carta di firma in corso..."}},
            // 181
            {"ChipTanIdentifyMedium",
             {"Identifying your card...", "Karte wird identifiziert...",
              "Identification de votre carte...", "Identificando su tarjeta...",
              "Identificazione della carta in corso..."}},
            // 182
            {"CardPleaseEnterPinOnCardReader",
             {"Please enter ${pinLabel} at card reader / Secoder.",
              "Bitte ${pinLabel} am Kartenleser / Secoder eingeben!",
              "Veuillez saisir le ${pinLabel} sur le lecteur de cartes / Secoder.",
              "Introduzca el ${pinLabel} en el lector de tarjetas / Secoder.",
              "Inserire il ${pinLabel} sul lettore di carte / Secoder."}},
            // 183
            {"CardPleaseEnterOldPinOnClass2CardReader",
             {"Please enter old ${pinLabel} on card reader!",
              "Bitte alte ${pinLabel} am Kartenleser eingeben!",
              "Veuillez saisir l'ancien ${pinLabel} sur le lecteur de cartes !",
              "¡Introduzca el ${pinLabel} anterior en el lector de tarjetas!",
              "Inserire il vecchio ${pinLabel} sul lettore di carte!"}},
            // 184
            {"CardPleaseEnterPukOnClass2CardReader",
             {"Please enter PUK for ${pinLabel} on card reader!",
              "Bitte PUK für die ${pinLabel} am Kartenleser eingeben!",
              "Veuillez saisir le PUK du ${pinLabel} sur le lecteur de cartes !",
              "¡Introduzca el PUK del ${pinLabel} en el lector de tarjetas!",
              "Inserire il PUK del ${pinLabel} sul lettore di carte!"}},
            // 185
            {"CardPleaseEnterNewPinOnClass2CardReader",
             {"Please enter new ${pinLabel} on card reader!",
              "Bitte neue ${pinLabel} am Kartenleser eingeben!",
              "Veuillez saisir le nouveau ${pinLabel} sur le lecteur de cartes !",
              "¡Introduzca el nuevo ${pinLabel} en el lector de tarjetas!",
              "Inserire il nuovo ${pinLabel} sul lettore di carte!"}},
            // 186
            {"CardPleaseEnterNewPinAgainOnClass2CardReader",
             {"Please re-enter new ${pinLabel} on card reader!",
              "Bitte neue ${pinLabel} am Kartenleser wiederholen!",
              "Veuillez confirmer le nouveau ${pinLabel} sur le lecteur de cartes !",
              "¡Vuelva a introducir el nuevo ${pinLabel} en el lector de tarjetas!",
              "Ripetere il nuovo ${pinLabel} sul lettore di carte!"}},
            // 187
            {"CardPleasePayAttentationToCardReader",
             {"Please pay attention to the display of your card reader.",
              "Bitte beachten Sie die Anzeige Ihres Kartenlesers.",
              "Veuillez suivre les indications affichées sur votre lecteur de cartes.",
              "Preste atención a la pantalla de su lector de tarjetas.",
              "Prestare attenzione al display del lettore di carte."}},
            // 188
            {"CardReadingMediumData",
             {"Reading signature card data...", "Daten der Signaturkarte werden gelesen...",
              "Lecture des données de la carte de signature...",
              "Leyendo los datos de la tarjeta de firma...",
              "Lettura dei dati della carta di firma in corso..."}},
            // 189
            {"ChipTanReadingMediumData",
             {"Accessing chip card data...", "Zugriff auf die Daten der Chipkarte...",
              "Accès aux données de la carte à puce...",
              "Accediendo a los datos de la tarjeta chip...",
              "Accesso ai dati della carta con chip in corso..."}},
            // 190
            {"CardChangePin",
             {"You are going to change the ${pinLabel} of your signature card. Please enter your old ${pinLabel} first before entering your new ${pinLabel} twice.",
              "Im Folgenden können Sie die ${pinLabel} Ihrer Signaturkarte ändern. Geben Sie dazu zunächst die alte und anschließend zweimal die neue ${pinLabel} ein.", "Vous allez modifier le ${pinLabel} de votre carte de signature. Veuillez d'abord saisir votre ancien ${pinLabel}, puis deux fois votre nouveau ${pinLabel}.", "A continuación cambiará el ${pinLabel} de su tarjeta de firma. Introduzca primero su ${pinLabel} anterior y después dos veces su nuevo ${pinLabel}.", "Si sta per modificare il ${pinLabel} della carta di firma. Inserire prima il vecchio ${pinLabel} e poi due volte il nuovo ${pinLabel}."}},
            // 191
            {"CardSettingUpMedium",
             {"Setting up signature card...", "Signaturkarte wird eingerichtet...",
              "Configuration de la carte de signature...", "Configurando la tarjeta de firma...",
              "Configurazione della carta di firma in corso..."}},
            // 192
            {"CardChangePinOnCardReader",
             {"Please change ${pinLabel} on card reader / Secoder.",
              "Bitte ändern Sie Ihre ${pinLabel} direkt am Kartenleser / Secoder.",
              "Veuillez modifier le ${pinLabel} sur le lecteur de cartes / Secoder.",
              "Cambie el ${pinLabel} en el lector de tarjetas / Secoder.",
              "Modificare il ${pinLabel} sul lettore di carte / Secoder."}},
            // 193
            {"CardChangePinAgainOnCardReader",
             {"${pinLabel} has been successfully changed. For security reasons please change your ${pinLabel} on card reader / Secoder again.",
              "Die ${pinLabel} wurde erfolgreich geändert. Aus Sicherheitsgründen ändern Sie im Folgenden bitte Ihre ${pinLabel} noch einmal direkt am Kartenleser / Secoder.",
              "Le ${pinLabel} a été modifié avec succès. Pour des raisons de sécurité, veuillez modifier à nouveau votre ${pinLabel} sur le lecteur de cartes / Secoder.",
              "El ${pinLabel} se ha cambiado correctamente. Por motivos de seguridad, vuelva a cambiar su ${pinLabel} en el lector de tarjetas / Secoder.",
              "Il ${pinLabel} è stato modificato correttamente. Per motivi di sicurezza modificare di nuovo il ${pinLabel} sul lettore di carte / Secoder."}},
            // 194
            {"CardInitCardTerminal",
             {"Initialising card reader...", "Kartenleser wird initialisiert...",
              "Initialisation du lecteur de cartes...", "Inicializando el lector de tarjetas...",
              "Inizializzazione del lettore di carte in corso..."}},
            // 195
            {"ChipTanInitCardTerminal",
             {"Initialising card reader / TAN generator...",
              "Kartenleser / TAN-Generator wird initialisiert...",
              "Initialisation du lecteur de cartes / générateur de TAN...",
              "Inicializando el lector de tarjetas / generador de TAN...",
              "Inizializzazione del lettore di carte / generatore di TAN in corso..."}},
            // 196
            {"CardInitCard",
             {"You are going to initialise your signature card${detailInfo}.",
              "Im Folgenden initialisieren Sie Ihre Signaturkarte${detailInfo}.",
              "Vous allez initialiser votre carte de signature${detailInfo}.",
              "A continuación inicializará su tarjeta de firma${detailInfo}.",
              "Si sta per inizializzare la carta di firma${detailInfo}."}},
            // 197
            {"CardInitCardInProgress",
             {"Your signature card is being initialised${detailInfo}.",
              "Ihre Signaturkarte wird${detailInfo} initialisiert.",
              "Votre carte de signature est en cours d'initialisation${detailInfo}.",
              "Se está inicializando su tarjeta de firma${detailInfo}.",
              "Inizializzazione della carta di firma${detailInfo} in corso."}},
            // 198
            {"CardMediumInitialisedSuccessfully",
             {"Your card has been initialised successfully. Your public keys are being transmitted.",
              "Ihre Karte wurde erfolgreich initialisiert. Ihre öffentlichen Schlüssel werden übertragen.",
              "Votre carte a été initialisée avec succès. Vos clés publiques sont en cours de transmission.",
              "Su tarjeta se ha inicializado correctamente. Se están transmitiendo sus claves públicas.",
              "La carta è stata inizializzata correttamente. Le chiavi pubbliche vengono trasmesse."}},
            // 199
            {"CardAccountNotClearPleaseSelect",
             {"The signature card contains several accounts. Please select the account to be used.",
              "Die Signaturkarte enthält mehrere Konten. Bitte wählen Sie das zu verwendende Konto aus.",
              "La carte de signature contient plusieurs comptes. Veuillez sélectionner le compte à utiliser.",
              "La tarjeta de firma contiene varias cuentas. Seleccione la cuenta que desea utilizar.",
              "La carta di firma contiene più conti. Selezionare il conto da utilizzare."}},
            // 200
            {"CardConfirmMessageOnSecoder",
             {"Please confirm the data displayed on your Secoder.",
              "Bitte bestätigen Sie die angezeigten Daten an Ihrem Secoder.",
              "Veuillez confirmer les données affichées sur votre Secoder.",
              "Confirme los datos mostrados en su Secoder.",
              "Confermare i dati visualizzati sul Secoder."}},
            // 201
            {"ChipTanConfirmMessageOnDevice",
             {"Please confirm the data displayed on your card reader / TAN generator.",
              "Bitte bestätigen Sie die angezeigten Daten an Ihrem Kartenleser / TAN-Generator.",
              "Veuillez confirmer les données affichées sur votre lecteur de cartes / générateur de TAN.",
              "Confirme los datos mostrados en su lector de tarjetas / generador de TAN.",
              "Confermare i dati visualizzati sul lettore di carte / generatore di TAN."}},
            // 202
            {"CardProcessingUserConfirmation",
             {"Processing user confirmation...", "Benutzerbestätigung wird verarbeitet...",
              "Traitement de la confirmation de l'utilisateur...",
              "Procesando la confirmación del usuario...",
              "Elaborazione della conferma dell'utente in corso..."}},
            // 203
            {"ChipTanProcessingUserConfirmation",
             {"Processing user confirmation...", "Benutzerbestätigung wird verarbeitet...",
              "Traitement de la confirmation de l'utilisateur...",
              "Procesando la confirmación del usuario...",
              "Elaborazione della conferma dell'utente in corso..."}},
            // 204
            {"ChipTanConfirmChipTanLongMessage", {"", "", "", "", ""}},
            // 205
            {"ChipTanConfirmChipTanShortMessage",
             {"TAN: ${tan}", "TAN: ${tan}", "TAN : ${tan}", "TAN: ${tan}", "TAN: ${tan}"}},
            // 206
            {"CardSelectPinToChange",
             {"Please select the PIN you want to change.",
              "Bitte wählen Sie die PIN aus, die Sie ändern möchten.",
              "Veuillez sélectionner le PIN que vous souhaitez modifier.",
              "Seleccione el PIN que desea cambiar.", "Selezionare il PIN da modificare."}},
            // 207
            {"CardChangeCard",
             {"In the following you are changing your signature card.",
              "Im Folgenden wechseln Sie Ihre Signaturkarte.",
              "Vous allez maintenant changer votre carte de signature.",
              "A continuación va a cambiar su tarjeta de firma.",
              "Di seguito si procede alla sostituzione della carta di firma."}},
            // 208
            {"CardPleaseInsertNewChipcard",
             {"Please insert your new signature card.",
              "Bitte legen Sie Ihre neue Signaturkarte ein!",
              "Veuillez insérer votre nouvelle carte de signature !",
              "¡Inserte su nueva tarjeta de firma!", "Inserire la nuova carta di firma!"}},
            // 209
            {"ErrorCardWrongChipcardPleaseInsertNewChipcard",
             {"Wrong signature card inserted. Please insert your new signature card.",
              "Falsche Signaturkarte eingelegt. Bitte legen Sie Ihre neue Signaturkarte ein.",
              "Mauvaise carte de signature insérée. Veuillez insérer votre nouvelle carte de signature.",
              "Se ha insertado una tarjeta de firma incorrecta. Inserte su nueva tarjeta de firma.",
              "È stata inserita una carta di firma errata. Inserire la nuova carta di firma."}},
            // 210
            {"ErrorCardWrongChipcardPleaseInsertNewChipcardOfSameType",
             {"Wrong signature card inserted. Please insert your new signature card. The new card must be of the same type as the first one.",
              "Falsche Signaturkarte eingelegt. Bitte legen Sie Ihre neue Signaturkarte ein. Die neue Karte muss vom selben Typ sein wie die erste.",
              "Mauvaise carte de signature insérée. Veuillez insérer votre nouvelle carte de signature. La nouvelle carte doit être du même type que la première.",
              "Se ha insertado una tarjeta de firma incorrecta. Inserte su nueva tarjeta de firma. La nueva tarjeta debe ser del mismo tipo que la primera.",
              "È stata inserita una carta di firma errata. Inserire la nuova carta di firma. La nuova carta deve essere dello stesso tipo della prima."}},
            // 211
            {"CardPleaseInsertOldChipcardAgain",
             {"Please insert your old signature card.",
              "Bitte legen Sie Ihre alte Signaturkarte ein!",
              "Veuillez insérer votre ancienne carte de signature !",
              "¡Inserte su antigua tarjeta de firma!",
              "Inserire la vecchia carta di firma!"}},
            // 212
            {"ErrorCardWrongChipcardPleaseInsertOldChipcardAgain", {"Wrong signature card inserted. Please insert your old signature card.", "Falsche Signaturkarte eingelegt. Bitte legen Sie Ihre alte Signaturkarte ein.", "Mauvaise carte de signature insérée. Veuillez insérer votre ancienne carte de signature.", "Se ha insertado una tarjeta de firma incorrecta. Inserte su antigua tarjeta de firma.", "È stata inserita una carta di firma errata. Inserire la vecchia carta di firma."}},
            // 213
            {"CardPleaseEnterNewPinForNewMedium",
             {"Please enter a new ${pinLabel} for your new signature card.",
              "Bitte geben Sie eine neue ${pinLabel} für Ihre neue Signaturkarte ein.",
              "Veuillez saisir un nouveau ${pinLabel} pour votre nouvelle carte de signature.",
              "Introduzca un nuevo ${pinLabel} para su nueva tarjeta de firma.",
              "Inserire un nuovo ${pinLabel} per la nuova carta di firma."}},
            // 214
            {"CardPleaseEnterNewPinAgainForNewMedium",
             {"Please re-enter new ${pinLabel} for your new signature card.",
              "Bitte wiederholen Sie die neue ${pinLabel} für Ihre neue Signaturkarte.",
              "Veuillez confirmer le nouveau ${pinLabel} pour votre nouvelle carte de signature.",
              "Vuelva a introducir el nuevo ${pinLabel} para su nueva tarjeta de firma.",
              "Ripetere il nuovo ${pinLabel} per la nuova carta di firma."}},
            // 215
            {
                "CardPinBlockedUnblockNow", {"Your ${pinLabel} is blocked. You can unblock it now by using your PUK. Please enter your PUK first before entering your new ${pinLabel} twice.", "Ihre ${pinLabel} ist gesperrt. Mit Hilfe der PUK können Sie diese nun entsperren. Geben Sie dafür die zuerst die PUK und anschließend zweimal Ihre neue ${pinLabel} ein.", "Votre ${pinLabel} est bloqué. Vous pouvez maintenant le débloquer à l'aide de votre PUK. Veuillez d'abord saisir votre PUK, puis deux fois votre nouveau ${pinLabel}.", "Su ${pinLabel} está bloqueado. Ahora puede desbloquearlo con su PUK. Introduzca primero su PUK y después dos veces su nuevo ${pinLabel}.", "Il ${pinLabel} è bloccato. Ora è possibile sbloccarlo con il PUK. Inserire prima il PUK e poi due volte il nuovo ${pinLabel}."}},
            // 216
            {"CardUnblockPinOnCardReader",
             {"Please unblock ${pinLabel} on card reader / Secoder.",
              "Bitte entsperren Sie Ihre ${pinLabel} direkt am Kartenleser / Secoder.",
              "Veuillez débloquer le ${pinLabel} sur le lecteur de cartes / Secoder.",
              "Desbloquee el ${pinLabel} en el lector de tarjetas / Secoder.",
              "Sbloccare il ${pinLabel} sul lettore di carte / Secoder."}},
            // 217
            {"CardPinUnblockSuccessfull",
             {"Your ${pinLabel} has been unblocked successfully. As from now only your new ${pinLabel} can be used.",
              "Ihre ${pinLabel} wurde erfolgreich entsperrt. Ab jetzt ist nur noch Ihre neue ${pinLabel} gültig.",
              "Votre ${pinLabel} a été débloqué avec succès. Désormais, seul votre nouveau ${pinLabel} est valable.",
              "Su ${pinLabel} se ha desbloqueado correctamente. A partir de ahora solo es válido su nuevo ${pinLabel}.",
              "Il ${pinLabel} è stato sbloccato correttamente. D'ora in poi è valido solo il nuovo ${pinLabel}."}},
            // 218
            {"ErrorCardBankNotFoundOnMedium",
             {"There is no entry for the bank on the inserted signature card. Please check your signature card.",
              "Auf der Signaturkarte wurde kein Eintrag für die Bank gefunden. Bitte prüfen Sie, ob Sie die richtige Signaturkarte eingelegt haben.",
              "La carte de signature insérée ne contient aucune entrée pour la banque. Veuillez vérifier votre carte de signature.",
              "La tarjeta de firma insertada no contiene ninguna entrada para el banco. Compruebe su tarjeta de firma.",
              "La carta di firma inserita non contiene alcuna voce per la banca. Verificare la carta di firma."}},
            // 219
            {"ErrorCardBankNotFoundOnMediumWithBank",
             {"There is no entry for bank code ${bankCode} on the inserted signature card. Please check your signature card.",
              "Auf der Signaturkarte wurde kein Eintrag für die Bankleitzahl ${bankCode} gefunden. Bitte prüfen Sie, ob Sie die richtige Signaturkarte eingelegt haben.",
              "La carte de signature insérée ne contient aucune entrée pour le code banque ${bankCode}. Veuillez vérifier votre carte de signature.",
              "La tarjeta de firma insertada no contiene ninguna entrada para el código bancario ${bankCode}. Compruebe su tarjeta de firma.",
              "La carta di firma inserita non contiene alcuna voce per il codice bancario ${bankCode}. Verificare la carta di firma."}},
            // 220
            {"ErrorCardBankOrUserNotFoundOnMedium",
             {"There is no entry for ${userIdLabel} '${userId}' on the inserted signature card. Please check your signature card.",
              "Auf der Signaturkarte wurde kein Eintrag für die ${userIdLabel} '${userId}' gefunden. Bitte prüfen Sie, ob Sie die richtige Signaturkarte eingelegt haben.",
              "La carte de signature insérée ne contient aucune entrée pour ${userIdLabel} '${userId}'. Veuillez vérifier votre carte de signature.",
              "La tarjeta de firma insertada no contiene ninguna entrada para el ${userIdLabel} '${userId}'. Compruebe su tarjeta de firma.",
              "La carta di firma inserita non contiene alcuna voce per ${userIdLabel} '${userId}'. Verificare la carta di firma."}},
            // 221
            {"ErrorCardBankOrUserNotFoundOnMediumWithBank",
             {"There is no entry for bank code ${bankCode} and ${userIdLabel} '${userId}' on the inserted signature card. Please check your signature card.",
              "Auf der Signaturkarte wurde kein Eintrag für die Bankleitzahl ${bankCode} und die ${userIdLabel} '${userId}' gefunden. Bitte prüfen Sie, ob Sie die richtige Signaturkarte eingelegt haben.",
              "La carte de signature insérée ne contient aucune entrée pour le code banque ${bankCode} et ${userIdLabel} '${userId}'. Veuillez vérifier votre carte de signature.",
              "La tarjeta de firma insertada no contiene ninguna entrada para el código bancario ${bankCode} y el ${userIdLabel} '${userId}'. Compruebe su tarjeta de firma.",
              "La carta di firma inserita non contiene alcuna voce per il codice bancario ${bankCode} e ${userIdLabel} '${userId}'. Verificare la carta di firma."}},
            // 222
            {"ErrorCardInvalidBankSignature",
             {"The bank signature is invalid. The operation has been cancelled for security reasons.",
              "Die Banksignatur ist ungültig. Der Vorgang wurde aus Sicherheitsgründen abgebrochen.",
              "La signature de la banque n'est pas valide. L'opération a été annulée pour des raisons de sécurité.",
              "La firma del banco no es válida. La operación se ha cancelado por motivos de seguridad.",
              "La firma della banca non è valida. L'operazione è stata annullata per motivi di sicurezza."}},
            // 223
            {"ErrorCardMalformedPinFixedLength",
             {"The ${pinLabel} is invalid. A ${pinLabel} must consist of ${length} characters.",
              "Die eingegebene ${pinLabel} ist nicht gültig. Eine ${pinLabel} muss ${length} Ziffern lang sein.",
              "Le ${pinLabel} n'est pas valide. Un ${pinLabel} doit comporter ${length} caractères.",
              "El ${pinLabel} no es válido. Un ${pinLabel} debe tener ${length} caracteres.",
              "Il ${pinLabel} non è valido. Un ${pinLabel} deve essere composto da ${length} caratteri."}},
            // 224
            {"ErrorCardMalformedPinNumericFixedLength",
             {"The ${pinLabel} you entered is not valid. A ${pinLabel} must consist of ${length} digits.",
              "Die eingegebene ${pinLabel} ist nicht gültig. Eine ${pinLabel} muss aus ${length} Ziffern bestehen.",
              "Le ${pinLabel} saisi n'est pas valide. Un ${pinLabel} doit comporter ${length} chiffres.",
              "El ${pinLabel} introducido no es válido. Un ${pinLabel} debe tener ${length} dígitos.",
              "Il ${pinLabel} inserito non è valido. Un ${pinLabel} deve essere composto da ${length} cifre."}},
            // 225
            {"ErrorCardMalformedPinVarLength",
             {"The ${pinLabel} is invalid. A ${pinLabel} must consist of at least ${minLength} and at most ${maxLength} characters.",
              "Die eingegebene ${pinLabel} ist nicht gültig. Eine ${pinLabel} muss zwischen ${minLength} und ${maxLength} Ziffern lang sein.",
              "Le ${pinLabel} n'est pas valide. Un ${pinLabel} doit comporter au moins ${minLength} et au plus ${maxLength} caractères.",
              "El ${pinLabel} no es válido. Un ${pinLabel} debe tener como mínimo ${minLength} y como máximo ${maxLength} caracteres.",
              "Il ${pinLabel} non è valido. Un ${pinLabel} deve essere composto da almeno ${minLength} e al massimo ${maxLength} caratteri."}},
            // 226
            {"ErrorCardMalformedPinNumericVarLength",
             {"The ${pinLabel} you entered is not valid. A ${pinLabel} must consist of at least ${minLength} and at most ${maxLength} digits.", "Die eingegebene ${pinLabel} ist nicht gültig. Eine ${pinLabel} muss aus mindestens ${minLength} und höchstens ${maxLength} Ziffern bestehen.", "Le ${pinLabel} saisi n'est pas valide. Un ${pinLabel} doit comporter au moins ${minLength} et au plus ${maxLength} chiffres.", "El ${pinLabel} introducido no es válido. Un ${pinLabel} debe tener como mínimo ${minLength} y como máximo ${maxLength} dígitos.", "Il ${pinLabel} inserito non è valido. Un ${pinLabel} deve essere composto da almeno ${minLength} e al massimo ${maxLength} cifre."}},
            // 227
            {"ErrorCardMediumNotSupported",
             {"The inserted card is not supported. Please insert your signature card.",
              "Die eingelegte Karte wird nicht unterstützt. Bitte legen Sie Ihre Signaturkarte ein.",
              "La carte insérée n'est pas prise en charge. Veuillez insérer votre carte de signature.",
              "La tarjeta insertada no es compatible. Inserte su tarjeta de firma.",
              "La carta inserita non è supportata. Inserire la carta di firma."}},
            // 228
            {"ErrorCardMediumNotSupportedButBlockedReadersFound",
             {"The inserted card is not supported. Please insert your signature card. Some card readers are in use by other applications and could not be checked.",
              "Die eingelegte Karte wird nicht unterstützt. Bitte legen Sie Ihre Signaturkarte ein. Einige Kartenleser werden von anderen Anwendungen verwendet und konnten nicht geprüft werden.",
              "La carte insérée n'est pas prise en charge. Veuillez insérer votre carte de signature. Certains lecteurs de cartes sont utilisés par d'autres applications et n'ont pas pu être vérifiés.", "La tarjeta insertada no es compatible. Inserte su tarjeta de firma. Algunos lectores de tarjetas están siendo utilizados por otras aplicaciones y no se han podido comprobar.",
              "La carta inserita non è supportata. Inserire la carta di firma. Alcuni lettori di carte sono utilizzati da altre applicazioni e non è stato possibile controllarli."}},
            // 229
            {"ErrorChipTanMediumNotSupported",
             {"The chip card is not supported. Please insert the correct chip card.",
              "Die Chipkarte wird nicht unterstützt. Bitte legen Sie die richtige Chipkarte ein.",
              "La carte à puce n'est pas prise en charge. Veuillez insérer la bonne carte à puce.",
              "La tarjeta chip no es compatible. Inserte la tarjeta chip correcta.",
              "La carta con chip non è supportata. Inserire la carta con chip corretta."}},
            // 230
            {"ErrorCardWrongMedium",
             {"The inserted signature card is not the expected one. Please insert the correct signature card.",
              "Die eingelegte Signaturkarte ist nicht die erwartete. Bitte legen Sie die richtige Signaturkarte ein.",
              "La carte de signature insérée n'est pas celle attendue. Veuillez insérer la bonne carte de signature.",
              "La tarjeta de firma insertada no es la esperada. Inserte la tarjeta de firma correcta.",
              "La carta di firma inserita non è quella prevista. Inserire la carta di firma corretta."}},
            // 231
            {"ErrorCardWrongMediumButBlockedReadersFound",
             {"The inserted signature card is not the expected one. Please insert the correct signature card. Some card readers are in use by other applications and could not be checked.",
              "Die eingelegte Signaturkarte ist nicht die erwartete. Bitte legen Sie die richtige Signaturkarte ein. Einige Kartenleser werden von anderen Anwendungen verwendet und konnten nicht geprüft werden.",
              "La carte de signature insérée n'est pas celle attendue. Veuillez insérer la bonne carte de signature. Certains lecteurs de cartes sont utilisés par d'autres applications et n'ont pas pu être vérifiés.",
              "La tarjeta de firma insertada no es la esperada. Inserte la tarjeta de firma correcta. Algunos lectores de tarjetas están siendo utilizados por otras aplicaciones y no se han podido comprobar.",
              "La carta di firma inserita non è quella prevista. Inserire la carta di firma corretta. Alcuni lettori di carte sono utilizzati da altre applicazioni e non è stato possibile controllarli."}},
            // 232
            {"ErrorCardWrongPIN",
             {"The ${pinLabel} you have entered is incorrect. ",
              "Sie haben eine falsche ${pinLabel} eingegeben. ",
              "Le ${pinLabel} saisi est incorrect. ", "El ${pinLabel} introducido es incorrecto. ",
              "Il ${pinLabel} inserito non è corretto. "}},
            // 233
            {"CardTriesLeft",
             {"You have ${numTries} further attempts before the signature card will be blocked.",
              "Sie haben noch ${numTries} Versuche, bevor die Signaturkarte gesperrt wird.",
              "Il vous reste ${numTries} tentatives avant le blocage de la carte de signature.",
              "Le quedan ${numTries} intentos antes de que se bloquee la tarjeta de firma.",
              "Rimangono ${numTries} tentativi prima che la carta di firma venga bloccata."}},
            // 234
            {"CardLastTry",
             {"This is your last attempt before the signature card will be blocked.",
              "Sie haben nur noch einen Versuch, bevor die Signaturkarte gesperrt wird.",
              "Il vous reste une dernière tentative avant le blocage de la carte de signature.",
              "Le queda un último intento antes de que se bloquee la tarjeta de firma.",
              "Rimane un ultimo tentativo prima che la carta di firma venga bloccata."}},
            // 235
            {"ErrorCardPinChangeNotSupported",
             {"Changing the ${pinLabel} is not supported by the signature card.",
              "Das Ändern der ${pinLabel} wird von der Signaturkarte nicht unterstützt.",
              "La modification du ${pinLabel} n'est pas prise en charge par la carte de signature.",
              "La tarjeta de firma no permite cambiar el ${pinLabel}.",
              "La modifica del ${pinLabel} non è supportata dalla carta di firma."}},
            // 236
            {"ErrorCardBankKeyHashValueNotFound",
             {"The hash value of the bank keys was not found on the signature card.",
              "Der Hashwert der Bankschlüssel wurde auf der Signaturkarte nicht gefunden.",
              "La valeur de hachage des clés de la banque est introuvable sur la carte de signature.",
              "No se ha encontrado el valor hash de las claves del banco en la tarjeta de firma.",
              "Il valore hash delle chiavi della banca non è stato trovato sulla carta di firma."}},
            // 237
            {"ErrorCardNoActiveReadersFound",
             {"No active card reader was found. Please check if your card reader is connected and installed properly.",
              "Es wurde kein aktiver Kartenleser gefunden. Bitte überprüfen Sie, ob Ihr Kartenleser angeschlossen und korrekt installiert ist.",
              "Aucun lecteur de cartes actif n'a été trouvé. Veuillez vérifier que votre lecteur de cartes est connecté et correctement installé.",
              "No se ha encontrado ningún lector de tarjetas activo. Compruebe que su lector de tarjetas está conectado e instalado correctamente.",
              "Non è stato trovato alcun lettore di carte attivo. Verificare che il lettore di carte sia collegato e installato correttamente."}},
            // 238
            {"ErrorCardNoActiveButBlockedReadersFound",
             {"No free card reader was found. The card readers found are in use by other applications. Please close these applications and try again.",
              "Es wurde kein freier Kartenleser gefunden. Die gefundenen Kartenleser werden von anderen Anwendungen verwendet. Bitte beenden Sie diese Anwendungen und versuchen Sie es erneut.",
              "Aucun lecteur de cartes libre n'a été trouvé. Les lecteurs de cartes trouvés sont utilisés par d'autres applications. Veuillez fermer ces applications et réessayer.",
              "No se ha encontrado ningún lector de tarjetas libre. Los lectores de tarjetas encontrados están siendo utilizados por otras aplicaciones. Cierre estas aplicaciones e inténtelo de nuevo.",
              "Non è stato trovato alcun lettore di carte libero. I lettori di carte trovati sono utilizzati da altre applicazioni. Chiudere queste applicazioni e riprovare."}},
            // 239
            {"ErrorCardCardReaderDoesNotFulfillSecurityRequirements",
             {"Your card reader does not fulfil the security requirements. Please use a card reader with its own keypad.",
              "Ihr Kartenleser erfüllt nicht die Sicherheitsanforderungen. Bitte verwenden Sie einen Kartenleser mit eigener Tastatur.",
              "Votre lecteur de cartes ne satisfait pas aux exigences de sécurité. Veuillez utiliser un lecteur de cartes doté de son propre clavier.",
              "Su lector de tarjetas no cumple los requisitos de seguridad. Utilice un lector de tarjetas con teclado propio.",
              "Il lettore di carte non soddisfa i requisiti di sicurezza. Utilizzare un lettore di carte dotato di tastiera propria."}},
            // 240
            {"ErrorCardCardReaderDoesNotFulfillSecurityRequirementsButBlockedReadersFound",
             {"Your card reader does not fulfil the security requirements. Please use a card reader with its own keypad. Some card readers are in use by other applications and could not be checked.", "Ihr Kartenleser erfüllt nicht die Sicherheitsanforderungen. Bitte verwenden Sie einen Kartenleser mit eigener Tastatur. Einige Kartenleser werden von anderen Anwendungen verwendet und konnten nicht geprüft werden.",
              "Votre lecteur de cartes ne satisfait pas aux exigences de sécurité. Veuillez utiliser un lecteur de cartes doté de son propre clavier. Certains lecteurs de cartes sont utilisés par d'autres applications et n'ont pas pu être vérifiés.",
              "Su lector de tarjetas no cumple los requisitos de seguridad. Utilice un lector de tarjetas con teclado propio. Algunos lectores de tarjetas están siendo utilizados por otras aplicaciones y no se han podido comprobar.",
              "Il lettore di carte non soddisfa i requisiti di sicurezza. Utilizzare un lettore di carte dotato di tastiera propria. Alcuni lettori di carte sono utilizzati da altre applicazioni e non è stato possibile controllarli."}},
            // 241
            {"ErrorCardCardReaderConfigFileNot",
             {"Configuration file for card readers ${filename} could not be found. Please check if your card reader is installed properly.",
              "Konfigurationsdatei der Kartenleser ${filename} wurde nicht gefunden. Bitte überprüfen Sie die Installation Ihres Kartenlesers.",
              "Le fichier de configuration des lecteurs de cartes ${filename} est introuvable. Veuillez vérifier que votre lecteur de cartes est correctement installé.",
              "No se ha encontrado el archivo de configuración de los lectores de tarjetas ${filename}. Compruebe que su lector de tarjetas está instalado correctamente.",
              "Il file di configurazione dei lettori di carte ${filename} non è stato trovato. Verificare che il lettore di carte sia installato correttamente."}},
            // 242
            {"ErrorCardCardReaderCommunicationError",
             {"An error occurred while communicating with the card reader. Please check the connection of your card reader and try again.",
              "Bei der Kommunikation mit dem Kartenleser ist ein Fehler aufgetreten. Bitte überprüfen Sie die Verbindung zu Ihrem Kartenleser und versuchen Sie es erneut.",
              "Une erreur s'est produite lors de la communication avec le lecteur de cartes. Veuillez vérifier la connexion de votre lecteur de cartes et réessayer.",
              "Se ha producido un error en la comunicación con el lector de tarjetas. Compruebe la conexión de su lector de tarjetas e inténtelo de nuevo.",
              "Si è verificato un errore durante la comunicazione con il lettore di carte. Verificare il collegamento del lettore di carte e riprovare."}},
            // 243
            {"ErrorCardCardReaderNotFound",
             {"No card reader was found. Please check if your card reader is connected and installed properly.",
              "Es wurde kein Kartenleser gefunden. Bitte überprüfen Sie, ob Ihr Kartenleser angeschlossen und korrekt installiert ist.",
              "Aucun lecteur de cartes n'a été trouvé. Veuillez vérifier que votre lecteur de cartes est connecté et correctement installé.",
              "No se ha encontrado ningún lector de tarjetas. Compruebe que su lector de tarjetas está conectado e instalado correctamente.",
              "Non è stato trovato alcun lettore di carte. Verificare che il lettore di carte sia collegato e installato correttamente."}},
            // 244
            {"ErrorCardCardReaderBlockedByOtherApplication",
             {"The card reader is in use by another application. Please close the other application and try again.",
              "Der Kartenleser wird von einer anderen Anwendung verwendet. Bitte beenden Sie die andere Anwendung und versuchen Sie es erneut.",
              "Le lecteur de cartes est utilisé par une autre application. Veuillez fermer l'autre application et réessayer.",
              "El lector de tarjetas está siendo utilizado por otra aplicación. Cierre la otra aplicación e inténtelo de nuevo.",
              "Il lettore di carte è utilizzato da un'altra applicazione. Chiudere l'altra applicazione e riprovare."}},
            // 245
            {"ErrorCardDriverLoadingError", {"Error loading driver for card reader: ${dllName} Please check, if the card reader is properly installed.", "Fehler beim Laden des Treibers des Kartenlesers: ${dllName} Bitte überprüfen Sie, ob der Kartenleser / Secoder korrekt installiert ist.", "Erreur lors du chargement du pilote du lecteur de cartes : ${dllName} Veuillez vérifier que le lecteur de cartes est correctement installé.", "Error al cargar el controlador del lector de tarjetas: ${dllName} Compruebe que el lector de tarjetas está instalado correctamente.", "Errore durante il caricamento del driver del lettore di carte: ${dllName} Verificare che il lettore di carte sia installato correttamente."}},
            // 246
            {"ErrorDllNameNone",
             {"No driver is configured for the card reader. Please check if the card reader is properly installed.", "Für den Kartenleser ist kein Treiber eingetragen. Bitte überprüfen Sie, ob der Kartenleser korrekt installiert ist.", "Aucun pilote n'est configuré pour le lecteur de cartes. Veuillez vérifier que le lecteur de cartes est correctement installé.", "No hay ningún controlador configurado para el lector de tarjetas. Compruebe que el lector de tarjetas está instalado correctamente.",
              "Non è configurato alcun driver per il lettore di carte. Verificare che il lettore di carte sia installato correttamente."}},
            // 247
            {"ErrorCardChipcardLocked",
             {"The signature card is blocked. Please contact your bank.",
              "Die Signaturkarte ist gesperrt. Bitte wenden Sie sich an Ihre Bank.",
              "La carte de signature est bloquée. Veuillez contacter votre banque.",
              "La tarjeta de firma está bloqueada. Póngase en contacto con su banco.",
              "La carta di firma è bloccata. Contattare la propria banca."}},
            // 248
            {"ErrorCardGeneralCardError",
             {"An error occurred while accessing the signature card.",
              "Beim Zugriff auf die Signaturkarte ist ein Fehler aufgetreten.",
              "Une erreur s'est produite lors de l'accès à la carte de signature.",
              "Se ha producido un error al acceder a la tarjeta de firma.",
              "Si è verificato un errore durante l'accesso alla carta di firma."}},
            // 249
            {"ErrorCardCardCommandErrorOrTransportPin",
             {"Transport ${pinLabel} has not been changed yet or a card command error has occurred.",
              "Die Transport-${pinLabel} wurde noch nicht geändert oder eine Kartenoperation ist fehlgeschlagen",
              "Le ${pinLabel} de transport n'a pas encore été modifié ou une commande de carte a échoué.",
              "El ${pinLabel} de transporte todavía no se ha cambiado o se ha producido un error en un comando de tarjeta.",
              "Il ${pinLabel} di trasporto non è ancora stato modificato oppure si è verificato un errore in un comando della carta."}},
            // 250
            {"ErrorCardTimeoutOrTransportPin",
             {"Transport ${pinLabel} has not been changed yet or a timeout during ${pinLabel} input has been occured.",
              "Die Transport-${pinLabel} wurde noch nicht geändert oder es ist ein Timeout während der Eingabe der ${pinLabel} aufgetreten.",
              "Le ${pinLabel} de transport n'a pas encore été modifié ou le délai de saisie du ${pinLabel} a expiré.",
              "El ${pinLabel} de transporte todavía no se ha cambiado o se ha agotado el tiempo de introducción del ${pinLabel}.",
              "Il ${pinLabel} di trasporto non è ancora stato modificato oppure è scaduto il tempo per l'inserimento del ${pinLabel}."}},
            // 251
            {"ErrorCardTransportPin",
             {"The transport ${pinLabel} has not been changed yet. It must be changed before using.",
              "Auf der Signaturkarte ist noch die Transport-${pinLabel} vorhanden. Vor dem ersten Gebrauch muss diese geändert werden.",
              "Le ${pinLabel} de transport n'a pas encore été modifié. Il doit être modifié avant la première utilisation.",
              "El ${pinLabel} de transporte todavía no se ha cambiado. Debe cambiarse antes del primer uso.",
              "Il ${pinLabel} di trasporto non è ancora stato modificato. Deve essere modificato prima del primo utilizzo."}},
            // 252
            {"ErrorCardErrorAccessingMedium",
             {"Error accessing the signature card. Please check if the signature card is inserted correctly.",
              "Auf die Signaturkarte kann nicht zugegriffen werden. Bitte überprüfen Sie, ob die Signaturkarte richtig eingelegt ist.",
              "Erreur d'accès à la carte de signature. Veuillez vérifier que la carte de signature est correctement insérée.",
              "Error al acceder a la tarjeta de firma. Compruebe que la tarjeta de firma está insertada correctamente.",
              "Errore durante l'accesso alla carta di firma. Verificare che la carta di firma sia inserita correttamente."}},
            // 253
            {"ErrorChipTanErrorAccessingMedium",
             {"Error accessing the chip card. Please check if the chip card is inserted correctly.",
              "Auf die Chipkarte kann nicht zugegriffen werden. Bitte überprüfen Sie, ob die Chipkarte richtig eingelegt ist.",
              "Erreur d'accès à la carte à puce. Veuillez vérifier que la carte à puce est correctement insérée.",
              "Error al acceder a la tarjeta chip. Compruebe que la tarjeta chip está insertada correctamente.",
              "Errore durante l'accesso alla carta con chip. Verificare che la carta con chip sia inserita correttamente."}},
            // 254
            {"ErrorCardDigitalSignatureNotSupported",
             {"The signature card does not support digital signatures.",
              "Die Signaturkarte unterstützt keine digitalen Signaturen.",
              "La carte de signature ne prend pas en charge les signatures numériques.",
              "La tarjeta de firma no admite firmas digitales.",
              "La carta di firma non supporta le firme digitali."}},
            // 255
            {"ErrorCardNoFreeSpaceOnCard",
             {"There is no free space left on the signature card.",
              "Auf der Signaturkarte ist kein freier Speicherplatz mehr vorhanden.",
              "Il n'y a plus d'espace libre sur la carte de signature.",
              "No queda espacio libre en la tarjeta de firma.",
              "Non c'è più spazio libero sulla carta di firma."}},
            // 256
            {"ErrorCardCertificatesNotSupportedForCardChange",
             {"The inserted signature card can not be used for card change because of installed certificates.",
              "Die eingelegte Signaturkarte kann wegen der installierten Zertifikate nicht für einen Kartenwechsel verwendet werden.",
              "La carte de signature insérée ne peut pas être utilisée pour un changement de carte en raison des certificats installés.",
              "La tarjeta de firma insertada no se puede utilizar para el cambio de tarjeta debido a los certificados instalados.",
              "La carta di firma inserita non può essere utilizzata per il cambio di carta a causa dei certificati installati."}},
            // 257
            {"ErrorCardSecoderCommandError",
             {"An error occurred while executing a Secoder command.",
              "Bei der Ausführung eines Secoder-Kommandos ist ein Fehler aufgetreten.",
              "Une erreur s'est produite lors de l'exécution d'une commande Secoder.",
              "Se ha producido un error al ejecutar un comando Secoder.",
              "Si è verificato un errore durante l'esecuzione di un comando Secoder."}},
            // 258
            {"ErrorCardSecoderNotSupported",
             {"The card reader does not support the required Secoder functions.",
              "Der Kartenleser unterstützt die benötigten Secoder-Funktionen nicht.",
              "Le lecteur de cartes ne prend pas en charge les fonctions Secoder requises.",
              "El lector de tarjetas no admite las funciones Secoder necesarias.",
              "Il lettore di carte non supporta le funzioni Secoder richieste."}},
            // 259
            {"ErrorCardSecoderVisualisationTimeout",
             {"The time for confirming the data on the Secoder has expired.",
              "Die Zeit für die Bestätigung der Daten am Secoder ist abgelaufen.",
              "Le délai de confirmation des données sur le Secoder a expiré.",
              "Se ha agotado el tiempo para confirmar los datos en el Secoder.",
              "Il tempo per confermare i dati sul Secoder è scaduto."}},
            // 260
            {"ErrorCardMalformedPukFixedLength",
             {"The ${pinLabel} is invalid. A PUK for unblocking the ${pinLabel} must consist of ${length} characters.",
              "Die eingegebene PUK zum Entsperren der ${pinLabel} ist nicht gültig. Eine PUK muss ${length} Ziffern lang sein.",
              "Le PUK saisi pour débloquer le ${pinLabel} n'est pas valide. Un PUK doit comporter ${length} caractères.",
              "El PUK introducido para desbloquear el ${pinLabel} no es válido. Un PUK debe tener ${length} caracteres.",
              "Il PUK inserito per sbloccare il ${pinLabel} non è valido. Un PUK deve essere composto da ${length} caratteri."}},
            // 261
            {"ErrorCardMalformedPukVarLength",
             {"The ${pinLabel} is invalid. A PUK for unblocking the ${pinLabel} must consist of at least ${minPukLen} and at most ${maxPukLen} characters.",
              "Die eingegebene PUK zum Entsperren der ${pinLabel} ist nicht gültig. Eine PUK muss zwischen ${minPukLen} und ${maxPukLen} Ziffern lang sein.",
              "Le PUK saisi pour débloquer le ${pinLabel} n'est pas valide. Un PUK doit comporter au moins ${minPukLen} et au plus ${maxPukLen} caractères.",
              "El PUK introducido para desbloquear el ${pinLabel} no es válido. Un PUK debe tener como mínimo ${minPukLen} y como máximo ${maxPukLen} caracteres.",
              "Il PUK inserito per sbloccare il ${pinLabel} non è valido. Un PUK deve essere composto da almeno ${minPukLen} e al massimo ${maxPukLen} caratteri."}},
            // 262
            {"SystemStoreInitDescription",
             {"You can now set up a key from the certificate store for further usage.",
              "Sie können nun einen Schlüssel aus dem Zertifikatsspeicher für die weitere Verwendung einrichten.",
              "Vous pouvez maintenant configurer une clé du magasin de certificats pour une utilisation ultérieure.",
              "Ahora puede configurar una clave del almacén de certificados para su uso posterior.",
              "È ora possibile configurare una chiave dall'archivio dei certificati per l'utilizzo successivo."}},
            // 263
            {
                "ErrorSystemStoreErrorAccessingMedium", {"Error when accessing the storage medium. Please ensure that the private key can be accessed by the system.", "Beim Zugriff auf das Speichermedium ist ein Fehler aufgetreten. Bitte stellen Sie sicher, dass das System auf den privaten Schlüssel zugreifen kann.", "Erreur lors de l'accès au support de stockage. Veuillez vous assurer que le système peut accéder à la clé privée.", "Error al acceder al medio de almacenamiento. Asegúrese de que el sistema puede acceder a la clave privada.", "Errore durante l'accesso al supporto di memorizzazione. Assicurarsi che il sistema possa accedere alla chiave privata."}},
            // 264
            {"SystemStoreAmbiguousPleaseSelect",
             {"There are several appropriate certificates available in the certificate store. Please select the certificate you want to use.",
              "Im Zertifikatsspeicher sind mehrere passende Zertifikate vorhanden. Bitte wählen Sie das Zertifikat aus, das Sie verwenden möchten.",
              "Plusieurs certificats appropriés sont disponibles dans le magasin de certificats. Veuillez sélectionner le certificat que vous souhaitez utiliser.", "Hay varios certificados adecuados disponibles en el almacén de certificados. Seleccione el certificado que desea utilizar.",
              "Nell'archivio dei certificati sono disponibili più certificati adatti. Selezionare il certificato da utilizzare."}},
            // 265
            {"FROM_STRING",
             {"${STRING_VALUE}", "${STRING_VALUE}", "${STRING_VALUE}", "${STRING_VALUE}",
              "${STRING_VALUE}"}},
};
// clang-format on

// Every named id points at the row with its own key.
constexpr bool namedIdsMatchTheirKeys()
{
// Expands to one comparison for one named id. #name turns the identifier itself into a string, so
// the name has to equal the row's key letter for letter, case included: the name FROM_STRING at id
// 265 matches the key "FROM_STRING". The first difference ends the function with false.
#define ZS_KEY_MATCHES(name, id)                                                                   \
    if (kRows[id].key != #name) {                                                                  \
        return false;                                                                              \
    }
    // The id list calls the macro once for each name and id it holds, so an id added to the list
    // is checked without a change here. A row that has no name in the list is not compared. An id
    // beyond the end of kRows would be an invalid access in a constant expression, which also
    // stops the build.
    ZS_MSG_IDS(ZS_KEY_MATCHES)
#undef ZS_KEY_MATCHES
    return true;
}
// Runs the check during compilation, so it costs nothing at run time. If a row were inserted
// before row 16, for example, the name for id 16 would meet the key "ButtonTextCancel" instead of
// "ButtonTextOk" and the build would stop with this message. It guards the keys only: texts put
// into the wrong row or the wrong language column pass unnoticed.
static_assert(namedIdsMatchTheirKeys(), "a MsgId name and the key of its row differ");
} // namespace

// The view points at a string literal in the table, so it stays valid for the whole run and the
// caller need not copy it. The key does not depend on the language, which makes it fit for traces
// and setting names. Accepts any id, so callers need no range check of their own.
std::string_view msgKeyName(int32_t id) noexcept
{
    // The casts let one comparison reject both ends of the range: a negative id becomes a very
    // large unsigned number, -1 for example 4294967295, and fails the test just like an id past
    // the last row. Without them a negative id would pass and index in front of the table.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kMessageCount)) {
        // The same word that row 110 holds as its key, so the unassigned id and an id outside the
        // table cannot be told apart by the result.
        return "unknown";
    }
    // The id has passed the range check above and is a valid index here.
    return kRows[id].key;
}

// Id 16 gives "Aceptar" for language index 3 and "OK" for index 0. The text comes back as it
// stands in the table: id 205 in English is "TAN: ${tan}", and filling in the value is left to the
// caller. As with the key, the view refers to a literal and stays valid for the whole run. Neither
// argument needs checking beforehand, since a bad id and a bad language index are both caught
// here, each in its own way.
std::string_view catalogueText(int32_t id, int32_t languageIndex) noexcept
{
    // The same test as in msgKeyName(), so both functions accept exactly the same ids. It has to
    // come before the table access below, which does no check of its own.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kMessageCount)) {
        // The language plays no part here: an id outside the table gives this word for each
        // language index.
        return "unknown";
    }
    // An index outside 1 to 4 falls back to column 0, the English text, and is not an error: for
    // id 14, index 2 gives "Retour", while 0, 5 and -1 give "Back". The limit 4 is tied to the
    // five texts of a row; a further language needs a larger array, a new limit here and a text in
    // each row, or its users would go on seeing English.
    const int32_t column = languageIndex >= 1 && languageIndex <= 4 ? languageIndex : 0;
    // The fallback to English depends on the language index alone and not on the text. An empty
    // text, such as the one of row 1, is returned empty in the language asked for, so a row may
    // show nothing on purpose.
    return kRows[id].texts[column];
}

} // namespace ZeroradaRudazazUdozar
