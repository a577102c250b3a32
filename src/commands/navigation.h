// Stepping through the image table, the slide show and the background autoloader.
#pragma once

void Next();
void Previous();
void Select();
void ShowEm();
void Delay();
int AutoloadStep();                         // 1 when a background load finished
int FinishAutoload();
void ToggleAutoload();
const char *ShownName(int index);           // the name after its last '/'
