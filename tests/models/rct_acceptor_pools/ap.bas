CLOSED CELLS: ONE LAYER, ONE ROW, FIVE COLUMNS OF 1 BY 1, THICKNESS 1
ALL HELD AT 10: NO FLOW, ONE STEADY PERIOD OF 10 D IN 10 STEPS
         1         1         5         1         4         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1 -1 -1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
5*10.0
      10.0        10       1.0
