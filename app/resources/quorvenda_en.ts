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
    <message id="mac.formats">
        <source>PDF, JPEG, PNG, HEIC</source>
        <translation>PDF, JPEG, PNG, HEIC</translation>
    </message>
    <message id="mac.error.folder">
        <source>Folders cannot be added. Choose the files inside instead.</source>
        <translation>Folders cannot be added. Choose the files inside instead.</translation>
    </message>
    <message id="mac.error.tooManyFiles" numerus="yes">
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
    <message id="mac.save.title">
        <source>Save the Watermarked Document</source>
        <translation>Save the Watermarked Document</translation>
    </message>
    <message id="mac.save.prompt">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="mac.save.failed">
        <source>“%1” could not be saved: %2</source>
        <translation>“%1” could not be saved: %2</translation>
    </message>
    <message id="mac.saveAll.title">
        <source>Save All Documents</source>
        <translation>Save All Documents</translation>
    </message>
    <message id="mac.saveAll.prompt">
        <source>Save Here</source>
        <translation>Save Here</translation>
    </message>
    <message id="mac.saveAll.message">
        <source>Choose a folder for the watermarked documents. Existing files are never replaced.</source>
        <translation>Choose a folder for the watermarked documents. Existing files are never replaced.</translation>
    </message>
    <message id="mac.saveAll.failed">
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
    <message id="mac.history.clearFailed">
        <source>The history could not be cleared.</source>
        <translation>The history could not be cleared.</translation>
    </message>
    <message id="size.bytes">
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message id="size.kilobytes">
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message id="size.megabytes">
        <source>%1 MB</source>
        <translation>%1 MB</translation>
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
</context>
</TS>
