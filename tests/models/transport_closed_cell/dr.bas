CLOSED CELLS WITH TWO DOMAINS: ONE LAYER, TWO ROWS OF WIDTHS 1 AND 10, TWO COLUMNS OF 1, THICKNESS 1
ALL HELD AT 10: NO FLOW, ONE STEADY PERIOD OF ONE STEP OF 1 D
         1         2         2         1         4         1         1

         1         0
INTERNAL 1 (FREE) -1
-1 -1
-1 -1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
2*10.0
2*10.0
       1.0         1       1.0
