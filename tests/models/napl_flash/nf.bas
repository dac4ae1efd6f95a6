CLOSED CELLS: ONE LAYER, ONE ROW, THREE COLUMNS OF 1 BY 1, THICKNESS 1
ALL HELD AT 10: NO FLOW, ONE STEADY PERIOD OF 2 D IN 2 STEPS
         1         1         3         1         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
3*10.0
       2.0         2       1.0
