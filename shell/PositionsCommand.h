#pragma once
// "Загрузить позиционные счета" (View): the positions window, modal, made
// anew for each use.
class TMainForm;

void RegisterPositionsCommand(TMainForm& main);
