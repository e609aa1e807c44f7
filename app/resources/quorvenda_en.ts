<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="error.unreadable">
        <source>The file could not be read.</source>
        <translation>The file could not be read.</translation>
    </message>
    <message id="error.passwordProtected">
        <source>This PDF is protected by a password.</source>
        <translation>This PDF is protected by a password.</translation>
    </message>
    <message id="error.unsupported">
        <source>Unsupported format. Accepted formats: %1.</source>
        <translation>Unsupported format. Accepted formats: %1.</translation>
    </message>
    <message id="error.outputFailed">
        <source>The watermarked file could not be created.</source>
        <translation>The watermarked file could not be created.</translation>
    </message>
    <message id="error.empty">
        <source>The file is empty.</source>
        <translation>The file is empty.</translation>
    </message>
    <message id="error.tooLarge">
        <source>The file is too large (at most %1).</source>
        <translation>The file is too large (at most %1).</translation>
    </message>
    <message id="error.tooManyPages">
        <source>The PDF has too many pages: %2 (at most %1).</source>
        <translation>The PDF has too many pages: %2 (at most %1).</translation>
    </message>
    <message id="error.tooManyPages.short">
        <source>The PDF has too many pages.</source>
        <translation>The PDF has too many pages.</translation>
    </message>
    <message id="error.tooComplex">
        <source>A page of this document is too complex to draw.</source>
        <translation>A page of this document is too complex to draw.</translation>
    </message>
    <message id="error.tooManyPixels">
        <source>The image is too large: %3 × %1 pixels (at most %2 megapixels).</source>
        <translation>The image is too large: %3 × %1 pixels (at most %2 megapixels).</translation>
    </message>
    <message id="history.damaged">
        <source>The documents are ready. The history file was damaged; it was kept as %1.</source>
        <translation>The documents are ready. The history file was damaged; it was kept as %1.</translation>
    </message>
    <message id="history.backupFailed">
        <source>The documents are ready. The backup copy of the history could not be written (%1); it does not hold this run yet.</source>
        <translation>The documents are ready. The backup copy of the history could not be written (%1); it does not hold this run yet.</translation>
    </message>
    <message id="history.unreadable">
        <source>The history file %1 is damaged and cannot be read; it will be kept aside when documents are next recorded.</source>
        <translation>The history file %1 is damaged and cannot be read; it will be kept aside when documents are next recorded.</translation>
    </message>
    <message id="history.fromBackup">
        <source>The history file is missing or damaged; this history was read from its backup copy %1.</source>
        <translation>The history file is missing or damaged; this history was read from its backup copy %1.</translation>
    </message>
    <message id="history.locked">
        <source>The documents are ready, but the history is locked by another program; it was not updated.</source>
        <translation>The documents are ready, but the history is locked by another program; it was not updated.</translation>
    </message>
    <message id="results.markDoesNotFit">
        <source>The invisible mark does not fit this image; this copy is not recorded in the history.</source>
        <translation>The invisible mark does not fit this image; this copy is not recorded in the history.</translation>
    </message>
    <message id="error.notRegular">
        <source>Only regular files can be opened; this is a pipe, socket or device.</source>
        <translation>Only regular files can be opened; this is a pipe, socket or device.</translation>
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
        <translation>Folders cannot be added. Choose the files inside instead.</translation>
    </message>
    <message id="error.tooManyFiles" numerus="yes">
        <source>At most %1 documents can be added.</source>
        <translation>
            <numerusform>At most %1 document can be added.</numerusform>
            <numerusform>At most %1 documents can be added.</numerusform>
        </translation>
    </message>
    <message id="watermark.withDate">
        <source>%2 – %1</source>
        <translation>%2 – %1</translation>
    </message>
    <message id="progress.file">
        <source>Document %1 of %2</source>
        <translation>Document %1 of %2</translation>
    </message>
    <message id="progress.filePage">
        <source>Document %1 of %4 – page %2 of %3</source>
        <translation>Document %1 of %4 – page %2 of %3</translation>
    </message>
    <message id="process.hint.analysing">
        <source>Wait until every document has been read.</source>
        <translation>Wait until every document has been read.</translation>
    </message>
    <message id="process.hint.noFile">
        <source>Add at least one readable document.</source>
        <translation>Add at least one readable document.</translation>
    </message>
    <message id="process.hint.noText">
        <source>Type a watermark text.</source>
        <translation>Type a watermark text.</translation>
    </message>
    <message id="file.suffix">
        <source>watermarked</source>
        <translation>watermarked</translation>
    </message>
    <message id="history.recordFailed">
        <source>The documents are ready, but the history could not be updated.</source>
        <translation>The documents are ready, but the history could not be updated.</translation>
    </message>
    <message id="save.title">
        <source>Save the Watermarked Document</source>
        <translation>Save the Watermarked Document</translation>
    </message>
    <message id="save.prompt">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="save.failed">
        <source>“%1” could not be saved: %2</source>
        <translation>“%1” could not be saved: %2</translation>
    </message>
    <message id="saveAll.title">
        <source>Save All Documents</source>
        <translation>Save All Documents</translation>
    </message>
    <message id="saveAll.prompt">
        <source>Save Here</source>
        <translation>Save Here</translation>
    </message>
    <message id="saveAll.message">
        <source>Choose a folder for the watermarked documents. Existing files are never replaced.</source>
        <translation>Choose a folder for the watermarked documents. Existing files are never replaced.</translation>
    </message>
    <message id="saveAll.failed">
        <source>These files could not be saved: %1</source>
        <translation>These files could not be saved: %1</translation>
    </message>
    <message id="verify.oneFileNote">
        <source>Only one file is checked at a time: “%1”.</source>
        <translation>Only one file is checked at a time: “%1”.</translation>
    </message>
    <message id="verify.refused">
        <source>“%1” cannot be checked</source>
        <translation>“%1” cannot be checked</translation>
    </message>
    <message id="verify.failed">
        <source>“%1” could not be checked</source>
        <translation>“%1” could not be checked</translation>
    </message>
    <message id="history.clearFailed">
        <source>The history could not be cleared.</source>
        <translation>The history could not be cleared.</translation>
    </message>
    <message id="size.bytes">
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message id="size.kilobytes">
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message id="size.megabytes">
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message id="drop.chooseFiles">
        <source>Choose Files…</source>
        <translation>Choose Files…</translation>
    </message>
    <message id="mode.reinforced.label">
        <source>Reinforced</source>
        <translation>Reinforced</translation>
    </message>
    <message id="mode.reinforced.help">
        <source>Visible text that also disturbs the page under its letters, so that it cannot be lifted off cleanly.</source>
        <translation>Visible text that also disturbs the page under its letters, so that it cannot be lifted off cleanly.</translation>
    </message>
    <message id="mode.legible.label">
        <source>Legible</source>
        <translation>Legible</translation>
    </message>
    <message id="mode.legible.help">
        <source>Visible text over an untouched page: the easiest to read.</source>
        <translation>Visible text over an untouched page: the easiest to read.</translation>
    </message>
    <message id="mode.invisible.label">
        <source>Invisible</source>
        <translation>Invisible</translation>
    </message>
    <message id="mode.invisible.help">
        <source>No visible text: only the invisible mark is added.</source>
        <translation>No visible text: only the invisible mark is added.</translation>
    </message>
    <message id="color.charcoal">
        <source>Charcoal</source>
        <translation>Charcoal</translation>
    </message>
    <message id="color.red">
        <source>Red</source>
        <translation>Red</translation>
    </message>
    <message id="color.blue">
        <source>Blue</source>
        <translation>Blue</translation>
    </message>
    <message id="color.green">
        <source>Green</source>
        <translation>Green</translation>
    </message>
    <message id="color.white">
        <source>White</source>
        <translation>White</translation>
    </message>
    <message id="suggestions.rental.label">
        <source>Rental</source>
        <translation>Rental</translation>
    </message>
    <message id="suggestions.rental.text">
        <source>Rental application only</source>
        <translation>Rental application only</translation>
    </message>
    <message id="suggestions.bank.label">
        <source>Bank</source>
        <translation>Bank</translation>
    </message>
    <message id="suggestions.bank.text">
        <source>For my bank only</source>
        <translation>For my bank only</translation>
    </message>
    <message id="suggestions.job.label">
        <source>Job</source>
        <translation>Job</translation>
    </message>
    <message id="suggestions.job.text">
        <source>Job application only</source>
        <translation>Job application only</translation>
    </message>
    <message id="suggestions.admin.label">
        <source>Administration</source>
        <translation>Administration</translation>
    </message>
    <message id="suggestions.admin.text">
        <source>For administrative use only</source>
        <translation>For administrative use only</translation>
    </message>
    <message id="menu.file">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="menu.quit">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="view.picker">
        <source>Section</source>
        <translation>Section</translation>
    </message>
    <message id="nav.watermark">
        <source>Watermark</source>
        <translation>Watermark</translation>
    </message>
    <message id="nav.verify">
        <source>Verify</source>
        <translation>Verify</translation>
    </message>
    <message id="tagline">
        <source>Mark your documents before you send them, so that every copy tells who it was meant for.</source>
        <translation>Mark your documents before you send them, so that every copy tells who it was meant for.</translation>
    </message>
    <message id="banner">
        <source>Everything stays on this computer: nothing is uploaded.</source>
        <translation>Everything stays on this computer: nothing is uploaded.</translation>
    </message>
    <message id="step.a11y">
        <source>Step %1: %2</source>
        <translation>Step %1: %2</translation>
    </message>
    <message id="step1.title">
        <source>Choose your documents</source>
        <translation>Choose your documents</translation>
    </message>
    <message id="drop.text">
        <source>Drop your documents here</source>
        <translation>Drop your documents here</translation>
    </message>
    <message id="drop.hint" numerus="yes">
        <source>%2 · up to %1 documents of at most %3 each</source>
        <translation>
            <numerusform>%2 · up to %1 document, %3 at most</numerusform>
            <numerusform>%2 · up to %1 documents, %3 each</numerusform>
        </translation>
    </message>
    <message id="drop.a11y">
        <source>Drop zone for documents</source>
        <translation>Drop zone for documents</translation>
    </message>
    <message id="files.rejected">
        <source>Some files were not added</source>
        <translation>Some files were not added</translation>
    </message>
    <message id="files.hide">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="files.count" numerus="yes">
        <source>%1 documents · at most %2</source>
        <translation>
            <numerusform>%1 document · at most %2</numerusform>
            <numerusform>%1 documents · at most %2</numerusform>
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
        <translation>Analyzing…</translation>
    </message>
    <message id="files.previewHint">
        <source>Shows this document in the preview</source>
        <translation>Shows this document in the preview</translation>
    </message>
    <message id="files.removeHelp">
        <source>Remove from the list</source>
        <translation>Remove from the list</translation>
    </message>
    <message id="files.remove">
        <source>Remove “%1”</source>
        <translation>Remove “%1”</translation>
    </message>
    <message id="step2.title">
        <source>Watermark text</source>
        <translation>Watermark text</translation>
    </message>
    <message id="text.label">
        <source>Text shown on every page</source>
        <translation>Text shown on every page</translation>
    </message>
    <message id="text.labelInvisible">
        <source>Text recorded in the history</source>
        <translation>Text recorded in the history</translation>
    </message>
    <message id="text.placeholder">
        <source>For example: Rental application only</source>
        <translation>For example: Rental application only</translation>
    </message>
    <message id="text.help">
        <source>Say who the copy is for and why, so that it cannot be reused elsewhere.</source>
        <translation>Say who the copy is for and why, so that it cannot be reused elsewhere.</translation>
    </message>
    <message id="text.counterA11y" numerus="yes">
        <source>%1 of %2 characters</source>
        <translation>
            <numerusform>%1 of %2 characters</numerusform>
            <numerusform>%1 of %2 characters</numerusform>
        </translation>
    </message>
    <message id="suggestions.title">
        <source>Suggestions</source>
        <translation>Suggestions</translation>
    </message>
    <message id="text.addDate">
        <source>Add today’s date</source>
        <translation>Add today’s date</translation>
    </message>
    <message id="text.finalLabel">
        <source>Watermark as it will appear</source>
        <translation>Watermark as it will appear</translation>
    </message>
    <message id="text.savedLabel">
        <source>Text as it will be recorded</source>
        <translation>Text as it will be recorded</translation>
    </message>
    <message id="common.quoted">
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message id="mode.legend">
        <source>Protection</source>
        <translation>Protection</translation>
    </message>
    <message id="mark.checkbox">
        <source>Also add an invisible mark</source>
        <translation>Also add an invisible mark</translation>
    </message>
    <message id="advanced.title">
        <source>Advanced options</source>
        <translation>Advanced options</translation>
    </message>
    <message id="advanced.color">
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message id="color.custom">
        <source>Custom color</source>
        <translation>Custom color</translation>
    </message>
    <message id="advanced.opacity">
        <source>Opacity</source>
        <translation>Opacity</translation>
    </message>
    <message id="common.percent">
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message id="advanced.size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="advanced.density">
        <source>Density</source>
        <translation>Density</translation>
    </message>
    <message id="size.small">
        <source>Small</source>
        <translation>Small</translation>
    </message>
    <message id="size.medium">
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message id="size.large">
        <source>Large</source>
        <translation>Large</translation>
    </message>
    <message id="density.loose">
        <source>Loose</source>
        <translation>Loose</translation>
    </message>
    <message id="density.normal">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="density.tight">
        <source>Tight</source>
        <translation>Tight</translation>
    </message>
    <message id="preview.title">
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message id="preview.page">
        <source>Page %1 of %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message id="preview.prevPage">
        <source>Previous page</source>
        <translation>Previous page</translation>
    </message>
    <message id="preview.nextPage">
        <source>Next page</source>
        <translation>Next page</translation>
    </message>
    <message id="preview.loading">
        <source>Preparing the preview…</source>
        <translation>Preparing the preview…</translation>
    </message>
    <message id="preview.empty">
        <source>Add a document to see how it will look with its watermark.</source>
        <translation>Add a document to see how it will look with its watermark.</translation>
    </message>
    <message id="preview.invisibleBadge">
        <source>Invisible mark only: the page looks unchanged</source>
        <translation>Invisible mark only: the page looks unchanged</translation>
    </message>
    <message id="preview.a11y.watermarked">
        <source>Preview of “%1” with its watermark, page %2 of %3</source>
        <translation>Preview of “%1” with its watermark, page %2 of %3</translation>
    </message>
    <message id="preview.a11y.invisible">
        <source>Preview of “%1” with an invisible mark only, page %2 of %3</source>
        <translation>Preview of “%1” with an invisible mark only, page %2 of %3</translation>
    </message>
    <message id="preview.noDocument">
        <source>No document yet</source>
        <translation>No document yet</translation>
    </message>
    <message id="preview.unavailable">
        <source>Preview unavailable</source>
        <translation>Preview unavailable</translation>
    </message>
    <message id="process.go">
        <source>Apply the Watermark</source>
        <translation>Apply the Watermark</translation>
    </message>
    <message id="process.inProgress">
        <source>Watermarking…</source>
        <translation>Watermarking…</translation>
    </message>
    <message id="common.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="results.staleHint">
        <source>Applying again replaces these results.</source>
        <translation>Applying again replaces these results.</translation>
    </message>
    <message id="results.summaryAll" numerus="yes">
        <source>%1 documents are ready</source>
        <translation>
            <numerusform>%1 document is ready</numerusform>
            <numerusform>%1 documents are ready</numerusform>
        </translation>
    </message>
    <message id="results.summaryPartial" numerus="yes">
        <source>%1 of %2 documents are ready</source>
        <translation>
            <numerusform>%1 of %2 documents is ready</numerusform>
            <numerusform>%1 of %2 documents are ready</numerusform>
        </translation>
    </message>
    <message id="results.saveAll">
        <source>Save All…</source>
        <translation>Save All…</translation>
    </message>
    <message id="results.reveal">
        <source>Show in Folder</source>
        <translation>Show in Folder</translation>
    </message>
    <message id="results.restart">
        <source>Start Over</source>
        <translation>Start Over</translation>
    </message>
    <message id="results.save">
        <source>Save…</source>
        <translation>Save…</translation>
    </message>
    <message id="results.saveName">
        <source>Save “%1”</source>
        <translation>Save “%1”</translation>
    </message>
    <message id="results.savedIn">
        <source>Saved in %1</source>
        <translation>Saved in %1</translation>
    </message>
    <message id="verify.intro">
        <source>Check whether a document carries an invisible Quorvenda mark, and when and with which text it was issued.</source>
        <translation>Check whether a document carries an invisible Quorvenda mark, and when and with which text it was issued.</translation>
    </message>
    <message id="verify.drop.text">
        <source>Drop a document to check</source>
        <translation>Drop a document to check</translation>
    </message>
    <message id="verify.drop.hint">
        <source>One document at a time · %1</source>
        <translation>One document at a time · %1</translation>
    </message>
    <message id="verify.drop.choose">
        <source>Choose a Document…</source>
        <translation>Choose a Document…</translation>
    </message>
    <message id="verify.dropA11y">
        <source>Drop zone for the document to check</source>
        <translation>Drop zone for the document to check</translation>
    </message>
    <message id="verify.analyzing">
        <source>Checking “%1”…</source>
        <translation>Checking “%1”…</translation>
    </message>
    <message id="verify.searching">
        <source>Searching…</source>
        <translation>Searching…</translation>
    </message>
    <message id="verify.foundTitle">
        <source>“%1” carries a Quorvenda mark</source>
        <translation>“%1” carries a Quorvenda mark</translation>
    </message>
    <message id="verify.notFoundTitle">
        <source>No mark found in “%1”</source>
        <translation>No mark found in “%1”</translation>
    </message>
    <message id="verify.noMark">
        <source>This document carries no readable Quorvenda mark. It may never have been marked, or it was changed too much since (cropped, resized or photographed again).</source>
        <translation>This document carries no readable Quorvenda mark. It may never have been marked, or it was changed too much since (cropped, resized or photographed again).</translation>
    </message>
    <message id="common.labelValue">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="verify.sentOn">
        <source>Watermarked on %1</source>
        <translation>Watermarked on %1</translation>
    </message>
    <message id="verify.issuedOn">
        <source>Marked on</source>
        <translation>Marked on</translation>
    </message>
    <message id="verify.filesLabel">
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message id="verify.otherDate">
        <source>The history holds this text under another date.</source>
        <translation>The history holds this text under another date.</translation>
    </message>
    <message id="verify.hashLabel">
        <source>Text fingerprint</source>
        <translation>Text fingerprint</translation>
    </message>
    <message id="verify.unknownText">
        <source>This mark is not in the history of this computer, so its text cannot be shown. You can test a candidate text below.</source>
        <translation>This mark is not in the history of this computer, so its text cannot be shown. You can test a candidate text below.</translation>
    </message>
    <message id="verify.pagesRead" numerus="yes">
        <source>Mark read on pages %2 of %3</source>
        <translation>
            <numerusform>Mark read on page %2 of %3</numerusform>
            <numerusform>Mark read on pages %2 of %3</numerusform>
        </translation>
    </message>
    <message id="verify.test.label">
        <source>Test a text</source>
        <translation>Test a text</translation>
    </message>
    <message id="verify.test.placeholder">
        <source>Watermark text</source>
        <translation>Watermark text</translation>
    </message>
    <message id="verify.test.help">
        <source>Type the text as it was watermarked; if the date was added, type it too, as in “%1”.</source>
        <translation>Type the text as it was watermarked; if the date was added, type it too, as in “%1”.</translation>
    </message>
    <message id="verify.test.match">
        <source>This text matches the mark.</source>
        <translation>This text matches the mark.</translation>
    </message>
    <message id="verify.test.noMatch">
        <source>This text does not match the mark.</source>
        <translation>This text does not match the mark.</translation>
    </message>
    <message id="history.title">
        <source>History</source>
        <translation>History</translation>
    </message>
    <message id="history.clear">
        <source>Clear History</source>
        <translation>Clear History</translation>
    </message>
    <message id="history.privacy">
        <source>The history stays on this computer. It lets you recognize the documents you marked.</source>
        <translation>The history stays on this computer. It lets you recognize the documents you marked.</translation>
    </message>
    <message id="history.empty">
        <source>No watermark issued yet.</source>
        <translation>No watermark issued yet.</translation>
    </message>
    <message id="history.confirmTitle">
        <source>Clear the history?</source>
        <translation>Clear the history?</translation>
    </message>
    <message id="history.confirmMessage">
        <source>The texts of past watermarks will be forgotten. Marks in documents already sent stay readable, but their text can no longer be shown.</source>
        <translation>The texts of past watermarks will be forgotten. Marks in documents already sent stay readable, but their text can no longer be shown.</translation>
    </message>
    <message id="verify.test.matchedEnDash">
        <source>Matches with the hyphen read as an en dash (–): %1</source>
        <translation>Matches with the hyphen read as an en dash (–): %1</translation>
    </message>
    <message id="verify.test.matchedWithDate">
        <source>Matches with the date the app appends: %1</source>
        <translation>Matches with the date the app appends: %1</translation>
    </message>
    <message id="verify.test.matchedEnDashWithDate">
        <source>Matches with the hyphen read as an en dash (–) and the date appended: %1</source>
        <translation>Matches with the hyphen read as an en dash (–) and the date appended: %1</translation>
    </message>
    <message id="save.notLocal">
        <source>The chosen place is not a file on this computer.</source>
        <translation>The chosen place is not a file on this computer.</translation>
    </message>
    <message id="reveal.failed">
        <source>No file manager could show the saved file. It is in this folder:</source>
        <translation>No file manager could show the saved file. It is in this folder:</translation>
    </message>
    <message id="common.copy">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
</context>
</TS>
