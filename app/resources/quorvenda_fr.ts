<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name></name>
    <message id="error.unreadable">
        <source>The file could not be read.</source>
        <translation>Le fichier n’a pas pu être lu.</translation>
    </message>
    <message id="error.passwordProtected">
        <source>This PDF is protected by a password.</source>
        <translation>Ce PDF est protégé par un mot de passe.</translation>
    </message>
    <message id="error.unsupported">
        <source>Unsupported format. Accepted formats: %1.</source>
        <translation>Format non pris en charge. Formats acceptés : %1.</translation>
    </message>
    <message id="error.outputFailed">
        <source>The watermarked file could not be created.</source>
        <translation>Le fichier filigrané n’a pas pu être créé.</translation>
    </message>
    <message id="error.empty">
        <source>The file is empty.</source>
        <translation>Le fichier est vide.</translation>
    </message>
    <message id="error.tooLarge">
        <source>The file is too large (at most %1).</source>
        <translation>Le fichier est trop volumineux (%1 au maximum).</translation>
    </message>
    <message id="mac.formats">
        <source>PDF, JPEG, PNG, HEIC</source>
        <translation>PDF, JPEG, PNG, HEIC</translation>
    </message>
    <message id="mac.error.folder">
        <source>Folders cannot be added. Choose the files inside instead.</source>
        <translation>Les dossiers ne peuvent pas être ajoutés. Choisissez plutôt les fichiers qu’ils contiennent.</translation>
    </message>
    <message id="mac.error.tooManyFiles" numerus="yes">
        <source>At most %1 documents can be added.</source>
        <translation>
            <numerusform>Vous pouvez ajouter au plus %1 document.</numerusform>
            <numerusform>Vous pouvez ajouter au plus %1 documents.</numerusform>
        </translation>
    </message>
    <message id="watermark.withDate">
        <source>%2 – %1</source>
        <translation>%2 – %1</translation>
    </message>
    <message id="progress.file">
        <source>Document %1 of %2</source>
        <translation>Document %1 sur %2</translation>
    </message>
    <message id="progress.filePage">
        <source>Document %1 of %4 – page %2 of %3</source>
        <translation>Document %1 sur %4 – page %2 sur %3</translation>
    </message>
    <message id="process.hint.noFile">
        <source>Add at least one readable document.</source>
        <translation>Ajoutez au moins un document lisible.</translation>
    </message>
    <message id="process.hint.noText">
        <source>Type a watermark text.</source>
        <translation>Saisissez un texte de filigrane.</translation>
    </message>
    <message id="file.suffix">
        <source>watermarked</source>
        <translation>filigrane</translation>
    </message>
    <message id="history.recordFailed">
        <source>The documents are ready, but the history could not be updated.</source>
        <translation>Les documents sont prêts, mais l’historique n’a pas pu être mis à jour.</translation>
    </message>
    <message id="mac.save.title">
        <source>Save the Watermarked Document</source>
        <translation>Enregistrer le document filigrané</translation>
    </message>
    <message id="mac.save.prompt">
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message id="mac.save.failed">
        <source>“%1” could not be saved: %2</source>
        <translation>« %1 » n’a pas pu être enregistré : %2</translation>
    </message>
    <message id="mac.saveAll.title">
        <source>Save All Documents</source>
        <translation>Tout enregistrer</translation>
    </message>
    <message id="mac.saveAll.prompt">
        <source>Save Here</source>
        <translation>Enregistrer ici</translation>
    </message>
    <message id="mac.saveAll.message">
        <source>Choose a folder for the watermarked documents. Existing files are never replaced.</source>
        <translation>Choisissez un dossier pour les documents filigranés. Les fichiers existants ne sont jamais remplacés.</translation>
    </message>
    <message id="mac.saveAll.failed">
        <source>These files could not be saved: %1</source>
        <translation>Ces fichiers n’ont pas pu être enregistrés : %1</translation>
    </message>
    <message id="verify.oneFileNote">
        <source>Only one file is checked at a time: “%1”.</source>
        <translation>Un seul fichier est vérifié à la fois : « %1 ».</translation>
    </message>
    <message id="verify.refused">
        <source>“%1” cannot be checked</source>
        <translation>« %1 » ne peut pas être vérifié</translation>
    </message>
    <message id="verify.failed">
        <source>“%1” could not be checked</source>
        <translation>La vérification de « %1 » a échoué</translation>
    </message>
    <message id="mac.history.clearFailed">
        <source>The history could not be cleared.</source>
        <translation>L’historique n’a pas pu être effacé.</translation>
    </message>
    <message id="size.bytes">
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message id="size.kilobytes">
        <source>%1 KB</source>
        <translation>%1 Ko</translation>
    </message>
    <message id="size.megabytes">
        <source>%1 MB</source>
        <translation>%1 Mo</translation>
    </message>
    <message id="drop.chooseFiles">
        <source>Choose Files…</source>
        <translation>Choisir des fichiers…</translation>
    </message>
    <message id="mode.reinforced.label">
        <source>Reinforced</source>
        <translation>Renforcé</translation>
    </message>
    <message id="mode.reinforced.help">
        <source>Visible text that also disturbs the page under its letters, so that it cannot be lifted off cleanly.</source>
        <translation>Texte visible qui perturbe aussi la page sous ses lettres, pour qu’il ne puisse pas être retiré proprement.</translation>
    </message>
    <message id="mode.legible.label">
        <source>Legible</source>
        <translation>Lisible</translation>
    </message>
    <message id="mode.legible.help">
        <source>Visible text over an untouched page: the easiest to read.</source>
        <translation>Texte visible sur une page intacte : le plus facile à lire.</translation>
    </message>
    <message id="mode.invisible.label">
        <source>Invisible</source>
        <translation>Invisible</translation>
    </message>
    <message id="mode.invisible.help">
        <source>No visible text: only the invisible mark is added.</source>
        <translation>Aucun texte visible : seule la marque invisible est ajoutée.</translation>
    </message>
    <message id="color.charcoal">
        <source>Charcoal</source>
        <translation>Anthracite</translation>
    </message>
    <message id="color.red">
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message id="color.blue">
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message id="color.green">
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message id="color.white">
        <source>White</source>
        <translation>Blanc</translation>
    </message>
    <message id="suggestions.rental.label">
        <source>Rental</source>
        <translation>Location</translation>
    </message>
    <message id="suggestions.rental.text">
        <source>Rental application only</source>
        <translation>Dossier de location uniquement</translation>
    </message>
    <message id="suggestions.bank.label">
        <source>Bank</source>
        <translation>Banque</translation>
    </message>
    <message id="suggestions.bank.text">
        <source>For my bank only</source>
        <translation>Uniquement pour ma banque</translation>
    </message>
    <message id="suggestions.job.label">
        <source>Job</source>
        <translation>Emploi</translation>
    </message>
    <message id="suggestions.job.text">
        <source>Job application only</source>
        <translation>Candidature uniquement</translation>
    </message>
    <message id="suggestions.admin.label">
        <source>Administration</source>
        <translation>Administration</translation>
    </message>
    <message id="suggestions.admin.text">
        <source>For administrative use only</source>
        <translation>Usage administratif uniquement</translation>
    </message>
</context>
</TS>
