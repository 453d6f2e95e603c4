#pragma once
// The main window's document commands: "Получить документы с сервера" and
// its button open the server's documents; they need an SSL session, so
// they start disabled and the login enables them by its session kind.
class IShellEngine;
class TMainForm;

void RegisterDocumentCommands(TMainForm& main, IShellEngine& engine);
