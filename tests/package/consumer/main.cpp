// Stands for the game that loads assets.chk.
int main() {
  return 0;
}
