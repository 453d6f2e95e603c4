#pragma once
// The main window's document commands: "Получить документы с сервера" and
// its button open the server's documents, "Просмотр/печать документов" and
// its button the documents kept here; they need an SSL session, so they
// start disabled and the login enables them by its session kind. While the
// first full update runs they wait for it, as the order commands do, when
// the user asked for that.
class IDocumentsEngine;
class TMainForm;

void RegisterDocumentCommands(TMainForm& main, IDocumentsEngine& documents);
