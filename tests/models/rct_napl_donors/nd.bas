CLOSED CELLS: ONE LAYER, ONE ROW, THREE COLUMNS OF 1 BY 1, THICKNESS 1
ALL HELD AT 10: TWO DONORS WITH NAPL, EIGHT SPECIES, 10 STEPS OF 1 D
         1         1         3         1         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
3*10.0
      10.0        10       1.0
