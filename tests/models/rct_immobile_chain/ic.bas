CLOSED CELLS: ONE LAYER, ONE ROW, FIVE COLUMNS OF 1 BY 1, THICKNESS 1
ALL HELD AT 10: DUAL DOMAINS, A REACTION CHAIN IN THE IMMOBILE ONE, 10 STEPS OF 10 D
         1         1         5         1         4         1         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1 -1 -1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
5*10.0
     100.0        10       1.0
