CLOSED CELLS WITH TWO DOMAINS: ONE LAYER, ONE ROW, FIVE COLUMNS OF 1 BY 1, THICKNESS 1
ALL HELD AT 10: NO FLOW, TWO STEADY PERIODS OF 8 AND 2 STEPS OF 1 D, TRANSPORT ON SAVED FLOWS
         1         1         5         2         4         2         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1 -1 -1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
5*10.0
       8.0         8       1.0
       2.0         2       1.0
