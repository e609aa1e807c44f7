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
    <message id="error.tooManyPages">
        <source>The PDF has too many pages: %2 (at most %1).</source>
        <translation>Le PDF a trop de pages : %2 (au plus %1).</translation>
    </message>
    <message id="error.tooManyPages.short">
        <source>The PDF has too many pages.</source>
        <translation>Le PDF a trop de pages.</translation>
    </message>
    <message id="error.tooComplex">
        <source>A page of this document is too complex to draw.</source>
        <translation>Une page de ce document est trop complexe à dessiner.</translation>
    </message>
    <message id="error.tooManyPixels">
        <source>The image is too large: %3 × %1 pixels (at most %2 megapixels).</source>
        <translation>L’image est trop grande : %3 × %1 pixels (au plus %2 mégapixels).</translation>
    </message>
    <message id="history.damaged">
        <source>The documents are ready. The history file was damaged; it was kept as %1.</source>
        <translation>Les documents sont prêts. Le fichier d’historique était endommagé ; il a été conservé sous %1.</translation>
    </message>
    <message id="history.backupFailed">
        <source>The documents are ready. The backup copy of the history could not be written (%1); it does not hold this run yet.</source>
        <translation>Les documents sont prêts. La copie de secours de l’historique n’a pas pu être écrite (%1) ; elle ne contient pas encore ce lancement.</translation>
    </message>
    <message id="history.unreadable">
        <source>The history file %1 is damaged and cannot be read; it will be kept aside when documents are next recorded.</source>
        <translation>Le fichier d’historique %1 est endommagé et illisible ; il sera conservé à côté au prochain enregistrement.</translation>
    </message>
    <message id="history.fromBackup">
        <source>The history file is missing or damaged; this history was read from its backup copy %1.</source>
        <translation>Le fichier d’historique est absent ou endommagé ; cet historique a été lu depuis sa copie de secours %1.</translation>
    </message>
    <message id="history.locked">
        <source>The documents are ready, but the history is locked by another program; it was not updated.</source>
        <translation>Les documents sont prêts, mais l’historique est verrouillé par un autre programme ; il n’a pas été mis à jour.</translation>
    </message>
    <message id="results.markDoesNotFit">
        <source>The invisible mark does not fit this image; this copy is not recorded in the history.</source>
        <translation>La marque invisible ne tient pas dans cette image ; cette copie n’est pas inscrite dans l’historique.</translation>
    </message>
    <message id="error.notRegular">
        <source>Only regular files can be opened; this is a pipe, socket or device.</source>
        <translation>Seuls les fichiers ordinaires peuvent être ouverts ; celui-ci est un tube nommé, un socket ou un périphérique.</translation>
    </message>
    <message id="formats">
        <source>PDF, JPEG, PNG, HEIC</source>
        <translation>PDF, JPEG, PNG, HEIC</translation>
    </message>
    <message id="verify.formats">
        <source>PDF, JPEG, PNG, HEIC, WebP, AVIF</source>
        <translation>PDF, JPEG, PNG, HEIC, WebP, AVIF</translation>
    </message>
    <message id="error.folder">
        <source>Folders cannot be added. Choose the files inside instead.</source>
        <translation>Les dossiers ne peuvent pas être ajoutés. Choisissez plutôt les fichiers qu’ils contiennent.</translation>
    </message>
    <message id="error.tooManyFiles" numerus="yes">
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
    <message id="process.hint.analysing">
        <source>Wait until every document has been read.</source>
        <translation>Patientez jusqu’à ce que chaque document soit lu.</translation>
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
    <message id="save.title">
        <source>Save the Watermarked Document</source>
        <translation>Enregistrer le document filigrané</translation>
    </message>
    <message id="save.prompt">
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message id="save.failed">
        <source>“%1” could not be saved: %2</source>
        <translation>« %1 » n’a pas pu être enregistré : %2</translation>
    </message>
    <message id="saveAll.title">
        <source>Save All Documents</source>
        <translation>Tout enregistrer</translation>
    </message>
    <message id="saveAll.prompt">
        <source>Save Here</source>
        <translation>Enregistrer ici</translation>
    </message>
    <message id="saveAll.message">
        <source>Choose a folder for the watermarked documents. Existing files are never replaced.</source>
        <translation>Choisissez un dossier pour les documents filigranés. Les fichiers existants ne sont jamais remplacés.</translation>
    </message>
    <message id="saveAll.failed">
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
    <message id="history.clearFailed">
        <source>The history could not be cleared.</source>
        <translation>L’historique n’a pas pu être effacé.</translation>
    </message>
    <message id="size.bytes">
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message id="size.kilobytes">
        <source>%1 KiB</source>
        <translation>%1 Kio</translation>
    </message>
    <message id="size.megabytes">
        <source>%1 MiB</source>
        <translation>%1 Mio</translation>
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
    <message id="menu.file">
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message id="menu.quit">
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message id="view.picker">
        <source>Section</source>
        <translation>Section</translation>
    </message>
    <message id="nav.watermark">
        <source>Watermark</source>
        <translation>Filigraner</translation>
    </message>
    <message id="nav.verify">
        <source>Verify</source>
        <translation>Vérifier</translation>
    </message>
    <message id="tagline">
        <source>Mark your documents before you send them, so that every copy tells who it was meant for.</source>
        <translation>Marquez vos documents avant de les envoyer : chaque copie dit à qui elle était destinée.</translation>
    </message>
    <message id="banner">
        <source>Everything stays on this computer: nothing is uploaded.</source>
        <translation>Tout reste sur cet ordinateur : rien n’est envoyé en ligne.</translation>
    </message>
    <message id="step.a11y">
        <source>Step %1: %2</source>
        <translation>Étape %1 : %2</translation>
    </message>
    <message id="step1.title">
        <source>Choose your documents</source>
        <translation>Choisissez vos documents</translation>
    </message>
    <message id="drop.text">
        <source>Drop your documents here</source>
        <translation>Déposez vos documents ici</translation>
    </message>
    <message id="drop.hint" numerus="yes">
        <source>%2 · up to %1 documents of at most %3 each</source>
        <translation>
            <numerusform>%2 · %1 document au plus, %3 au maximum</numerusform>
            <numerusform>%2 · %1 documents au plus, %3 chacun</numerusform>
        </translation>
    </message>
    <message id="drop.a11y">
        <source>Drop zone for documents</source>
        <translation>Zone de dépôt des documents</translation>
    </message>
    <message id="files.rejected">
        <source>Some files were not added</source>
        <translation>Certains fichiers n’ont pas été ajoutés</translation>
    </message>
    <message id="files.hide">
        <source>Hide</source>
        <translation>Masquer</translation>
    </message>
    <message id="files.count" numerus="yes">
        <source>%1 documents · at most %2</source>
        <translation>
            <numerusform>%1 document · %2 au maximum</numerusform>
            <numerusform>%1 documents · %2 au maximum</numerusform>
        </translation>
    </message>
    <message id="files.pages" numerus="yes">
        <source>%1 pages</source>
        <translation>
            <numerusform>%1 page</numerusform>
            <numerusform>%1 pages</numerusform>
        </translation>
    </message>
    <message id="files.analyzing">
        <source>Analyzing…</source>
        <translation>Analyse…</translation>
    </message>
    <message id="files.previewHint">
        <source>Shows this document in the preview</source>
        <translation>Affiche ce document dans l’aperçu</translation>
    </message>
    <message id="files.removeHelp">
        <source>Remove from the list</source>
        <translation>Retirer de la liste</translation>
    </message>
    <message id="files.remove">
        <source>Remove “%1”</source>
        <translation>Retirer « %1 »</translation>
    </message>
    <message id="step2.title">
        <source>Watermark text</source>
        <translation>Texte du filigrane</translation>
    </message>
    <message id="text.label">
        <source>Text shown on every page</source>
        <translation>Texte affiché sur chaque page</translation>
    </message>
    <message id="text.labelInvisible">
        <source>Text recorded in the history</source>
        <translation>Texte enregistré dans l’historique</translation>
    </message>
    <message id="text.placeholder">
        <source>For example: Rental application only</source>
        <translation>Par exemple : Dossier de location uniquement</translation>
    </message>
    <message id="text.help">
        <source>Say who the copy is for and why, so that it cannot be reused elsewhere.</source>
        <translation>Indiquez à qui la copie est destinée et pourquoi, pour qu’elle ne puisse pas servir ailleurs.</translation>
    </message>
    <message id="text.counterA11y" numerus="yes">
        <source>%1 of %2 characters</source>
        <translation>
            <numerusform>%1 caractère sur %2</numerusform>
            <numerusform>%1 caractères sur %2</numerusform>
        </translation>
    </message>
    <message id="suggestions.title">
        <source>Suggestions</source>
        <translation>Suggestions</translation>
    </message>
    <message id="text.addDate">
        <source>Add today’s date</source>
        <translation>Ajouter la date du jour</translation>
    </message>
    <message id="text.finalLabel">
        <source>Watermark as it will appear</source>
        <translation>Filigrane tel qu’il apparaîtra</translation>
    </message>
    <message id="text.savedLabel">
        <source>Text as it will be recorded</source>
        <translation>Texte tel qu’il sera enregistré</translation>
    </message>
    <message id="common.quoted">
        <source>“%1”</source>
        <translation>« %1 »</translation>
    </message>
    <message id="mode.legend">
        <source>Protection</source>
        <translation>Protection</translation>
    </message>
    <message id="mark.checkbox">
        <source>Also add an invisible mark</source>
        <translation>Ajouter aussi une marque invisible</translation>
    </message>
    <message id="advanced.title">
        <source>Advanced options</source>
        <translation>Options avancées</translation>
    </message>
    <message id="advanced.color">
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message id="color.custom">
        <source>Custom color</source>
        <translation>Couleur personnalisée</translation>
    </message>
    <message id="advanced.opacity">
        <source>Opacity</source>
        <translation>Opacité</translation>
    </message>
    <message id="common.percent">
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message id="advanced.size">
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message id="advanced.density">
        <source>Density</source>
        <translation>Densité</translation>
    </message>
    <message id="size.small">
        <source>Small</source>
        <translation>Petite</translation>
    </message>
    <message id="size.medium">
        <source>Medium</source>
        <translation>Moyenne</translation>
    </message>
    <message id="size.large">
        <source>Large</source>
        <translation>Grande</translation>
    </message>
    <message id="density.loose">
        <source>Loose</source>
        <translation>Espacée</translation>
    </message>
    <message id="density.normal">
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message id="density.tight">
        <source>Tight</source>
        <translation>Serrée</translation>
    </message>
    <message id="preview.title">
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message id="preview.page">
        <source>Page %1 of %2</source>
        <translation>Page %1 sur %2</translation>
    </message>
    <message id="preview.prevPage">
        <source>Previous page</source>
        <translation>Page précédente</translation>
    </message>
    <message id="preview.nextPage">
        <source>Next page</source>
        <translation>Page suivante</translation>
    </message>
    <message id="preview.loading">
        <source>Preparing the preview…</source>
        <translation>Préparation de l’aperçu…</translation>
    </message>
    <message id="preview.empty">
        <source>Add a document to see how it will look with its watermark.</source>
        <translation>Ajoutez un document pour voir son rendu avec le filigrane.</translation>
    </message>
    <message id="preview.invisibleBadge">
        <source>Invisible mark only: the page looks unchanged</source>
        <translation>Marque invisible seule : la page paraît inchangée</translation>
    </message>
    <message id="preview.a11y.watermarked">
        <source>Preview of “%1” with its watermark, page %2 of %3</source>
        <translation>Aperçu de « %1 » avec son filigrane, page %2 sur %3</translation>
    </message>
    <message id="preview.a11y.invisible">
        <source>Preview of “%1” with an invisible mark only, page %2 of %3</source>
        <translation>Aperçu de « %1 » avec une marque invisible seule, page %2 sur %3</translation>
    </message>
    <message id="preview.noDocument">
        <source>No document yet</source>
        <translation>Aucun document</translation>
    </message>
    <message id="preview.unavailable">
        <source>Preview unavailable</source>
        <translation>Aperçu indisponible</translation>
    </message>
    <message id="process.go">
        <source>Apply the Watermark</source>
        <translation>Appliquer le filigrane</translation>
    </message>
    <message id="process.inProgress">
        <source>Watermarking…</source>
        <translation>Filigranage en cours…</translation>
    </message>
    <message id="common.cancel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="results.staleHint">
        <source>Applying again replaces these results.</source>
        <translation>Appliquer à nouveau remplace ces résultats.</translation>
    </message>
    <message id="results.summaryAll" numerus="yes">
        <source>%1 documents are ready</source>
        <translation>
            <numerusform>%1 document est prêt</numerusform>
            <numerusform>%1 documents sont prêts</numerusform>
        </translation>
    </message>
    <message id="results.summaryPartial" numerus="yes">
        <source>%1 of %2 documents are ready</source>
        <translation>
            <numerusform>%1 document prêt sur %2</numerusform>
            <numerusform>%1 documents prêts sur %2</numerusform>
        </translation>
    </message>
    <message id="results.saveAll">
        <source>Save All…</source>
        <translation>Tout enregistrer…</translation>
    </message>
    <message id="results.reveal">
        <source>Show in Folder</source>
        <translation>Afficher dans le dossier</translation>
    </message>
    <message id="results.restart">
        <source>Start Over</source>
        <translation>Recommencer</translation>
    </message>
    <message id="results.save">
        <source>Save…</source>
        <translation>Enregistrer…</translation>
    </message>
    <message id="results.saveName">
        <source>Save “%1”</source>
        <translation>Enregistrer « %1 »</translation>
    </message>
    <message id="results.savedIn">
        <source>Saved in %1</source>
        <translation>Enregistré dans %1</translation>
    </message>
    <message id="verify.intro">
        <source>Check whether a document carries an invisible Quorvenda mark, and when and with which text it was issued.</source>
        <translation>Vérifiez si un document porte une marque invisible Quorvenda, et quand et avec quel texte elle a été émise.</translation>
    </message>
    <message id="verify.drop.text">
        <source>Drop a document to check</source>
        <translation>Déposez un document à vérifier</translation>
    </message>
    <message id="verify.drop.hint">
        <source>One document at a time · %1</source>
        <translation>Un document à la fois · %1</translation>
    </message>
    <message id="verify.drop.choose">
        <source>Choose a Document…</source>
        <translation>Choisir un document…</translation>
    </message>
    <message id="verify.dropA11y">
        <source>Drop zone for the document to check</source>
        <translation>Zone de dépôt du document à vérifier</translation>
    </message>
    <message id="verify.analyzing">
        <source>Checking “%1”…</source>
        <translation>Vérification de « %1 »…</translation>
    </message>
    <message id="verify.searching">
        <source>Searching…</source>
        <translation>Recherche…</translation>
    </message>
    <message id="verify.foundTitle">
        <source>“%1” carries a Quorvenda mark</source>
        <translation>« %1 » porte une marque Quorvenda</translation>
    </message>
    <message id="verify.notFoundTitle">
        <source>No mark found in “%1”</source>
        <translation>Aucune marque trouvée dans « %1 »</translation>
    </message>
    <message id="verify.noMark">
        <source>This document carries no readable Quorvenda mark. It may never have been marked, or it was changed too much since (cropped, resized or photographed again).</source>
        <translation>Ce document ne porte aucune marque Quorvenda lisible. Il n’a peut-être jamais été marqué, ou il a été trop modifié depuis (recadré, redimensionné ou photographié à nouveau).</translation>
    </message>
    <message id="common.labelValue">
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message id="verify.sentOn">
        <source>Watermarked on %1</source>
        <translation>Filigrané le %1</translation>
    </message>
    <message id="verify.issuedOn">
        <source>Marked on</source>
        <translation>Date du marquage</translation>
    </message>
    <message id="verify.filesLabel">
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message id="verify.otherDate">
        <source>The history holds this text under another date.</source>
        <translation>L’historique contient ce texte à une autre date.</translation>
    </message>
    <message id="verify.hashLabel">
        <source>Text fingerprint</source>
        <translation>Empreinte du texte</translation>
    </message>
    <message id="verify.unknownText">
        <source>This mark is not in the history of this computer, so its text cannot be shown. You can test a candidate text below.</source>
        <translation>Cette marque n’est pas dans l’historique de cet ordinateur : son texte ne peut pas être affiché. Vous pouvez tester un texte ci-dessous.</translation>
    </message>
    <message id="verify.pagesRead" numerus="yes">
        <source>Mark read on pages %2 of %3</source>
        <translation>
            <numerusform>Marque lue sur la page %2 sur %3</numerusform>
            <numerusform>Marque lue sur les pages %2 sur %3</numerusform>
        </translation>
    </message>
    <message id="verify.test.label">
        <source>Test a text</source>
        <translation>Tester un texte</translation>
    </message>
    <message id="verify.test.placeholder">
        <source>Watermark text</source>
        <translation>Texte du filigrane</translation>
    </message>
    <message id="verify.test.help">
        <source>Type the text as it was watermarked; if the date was added, type it too, as in “%1”.</source>
        <translation>Saisissez le texte tel qu’il a été filigrané ; si la date a été ajoutée, saisissez-la aussi, comme dans « %1 ».</translation>
    </message>
    <message id="verify.test.match">
        <source>This text matches the mark.</source>
        <translation>Ce texte correspond à la marque.</translation>
    </message>
    <message id="verify.test.noMatch">
        <source>This text does not match the mark.</source>
        <translation>Ce texte ne correspond pas à la marque.</translation>
    </message>
    <message id="history.title">
        <source>History</source>
        <translation>Historique</translation>
    </message>
    <message id="history.clear">
        <source>Clear History</source>
        <translation>Effacer l’historique</translation>
    </message>
    <message id="history.privacy">
        <source>The history stays on this computer. It lets you recognize the documents you marked.</source>
        <translation>L’historique reste sur cet ordinateur. Il vous permet de reconnaître les documents que vous avez marqués.</translation>
    </message>
    <message id="history.empty">
        <source>No watermark issued yet.</source>
        <translation>Aucun filigrane émis pour l’instant.</translation>
    </message>
    <message id="history.confirmTitle">
        <source>Clear the history?</source>
        <translation>Effacer l’historique ?</translation>
    </message>
    <message id="history.confirmMessage">
        <source>The texts of past watermarks will be forgotten. Marks in documents already sent stay readable, but their text can no longer be shown.</source>
        <translation>Les textes des filigranes passés seront oubliés. Les marques des documents déjà envoyés restent lisibles, mais leur texte ne pourra plus être affiché.</translation>
    </message>
    <message id="verify.test.matchedEnDash">
        <source>Matches with the hyphen read as an en dash (–): %1</source>
        <translation>Correspond en lisant le trait d’union comme un tiret (–) : %1</translation>
    </message>
    <message id="verify.test.matchedWithDate">
        <source>Matches with the date the app appends: %1</source>
        <translation>Correspond avec la date que l’application ajoute : %1</translation>
    </message>
    <message id="verify.test.matchedEnDashWithDate">
        <source>Matches with the hyphen read as an en dash (–) and the date appended: %1</source>
        <translation>Correspond en lisant le trait d’union comme un tiret (–) et avec la date ajoutée : %1</translation>
    </message>
    <message id="save.notLocal">
        <source>The chosen place is not a file on this computer.</source>
        <translation>L’emplacement choisi n’est pas un fichier de cet ordinateur.</translation>
    </message>
    <message id="reveal.failed">
        <source>No file manager could show the saved file. It is in this folder:</source>
        <translation>Aucun gestionnaire de fichiers n’a pu montrer le fichier enregistré. Il se trouve dans ce dossier :</translation>
    </message>
    <message id="common.copy">
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
</context>
</TS>
