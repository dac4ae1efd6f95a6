CLOSED CELLS: ONE LAYER, ONE ROW, FIVE COLUMNS OF 1 BY 1, THICKNESS 1
ALL HELD AT 10: A DECAY CHAIN OF THREE SPECIES, 240 STEPS OF 0.25 D
         1         1         5         1         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1 -1 -1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
5*10.0
      60.0       240       1.0
