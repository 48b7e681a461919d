// The Bresenham scaler as an AXI4-Stream core: each source row is scaled
// along its length as it streams in and written into one of two line
// buffers (row k into buffer k mod 2); destination rows are read out of the
// buffers, averaged sample by sample with the row below where the rule says
// so. Each side waits for the other only word by word: the writer may
// overwrite a word once the reader has read it for the last time, and the
// reader may read a word once the writer has written it, so the reader can
// follow a row that is still coming in. Output frames equal the library's
// bresenhamScalePixels byte for byte.
`timescale 1ns / 1ps
module bresenham_scaler_stream #(
  parameter CHANNELS = 3,            // 1 to 4 samples of 8 bits per pixel
  parameter PIXELS_PER_CLOCK = 1,    // 1 or 2
  parameter MAX_WIDTH = 1920         // the widest destination row
) (
  input  wire clk,
  input  wire rst,                   // synchronous, active high
  input  wire [15:0] src_width, src_height, dst_width, dst_height,
  input  wire [15:0] width_threshold, height_threshold,  // dst_width x midFactor, dst_height x midFactor, truncated
  input  wire [PIXELS_PER_CLOCK*CHANNELS*8-1:0] s_tdata,
  input  wire s_tvalid, s_tuser, s_tlast,               // tuser: first pixel of a frame; tlast: last of a row
  output wire s_tready,
  output wire [PIXELS_PER_CLOCK*CHANNELS*8-1:0] m_tdata,
  output wire m_tvalid, m_tuser, m_tlast,
  input  wire m_tready
);
  localparam PPC = PIXELS_PER_CLOCK;
  localparam PW = CHANNELS * 8;             // bits of a pixel
  localparam BW = PPC * PW;                 // bits of a beat and of a line-buffer word
  localparam LP = (PPC == 2) ? 1 : 0;       // log2 of the pixels per beat
  localparam WORDS = (MAX_WIDTH + PPC - 1) / PPC;
  localparam AW = (WORDS > 2) ? $clog2(WORDS) : 1;
  localparam QW = 18;                       // source positions, with room past the row's end
  localparam SLOTS = 4 * PPC;               // pixels in the input window (four beats)
  localparam SB = 2 + LP;                   // bits of a position within the window
  localparam DW = QW + 1;                   // positions relative to the beats taken, signed
  localparam [DW-1:0] PPC_D = (PPC == 2) ? 19'd2 : 19'd1;

  localparam [2:0] S_WAIT = 3'd0;   // waiting for a frame's first beat; drops beats without tuser
  localparam [2:0] S_BAD = 3'd1;    // sizes the core cannot take: drops the first beat too
  localparam [2:0] S_SETUP = 3'd2;  // the divisions of the set-up
  localparam [2:0] S_RUN = 3'd3;    // taking the frame's beats
  localparam [2:0] S_CHECK = 3'd4;  // the sizes just taken, checked on the clock after

  reg [2:0] state;

  // ---- The frame's sizes and the steps worked out from them ----
  reg [15:0] sw, sh, dw, dh, thw_in, thh_in;
  reg [15:0] ws_w, fs_w, ws_h, fs_h;
  reg [15:0] thr_w, thr_h;                  // thresholds, raised to half the length
  reg [15:0] carry_w, carry_h;              // fraction from which a step carries
  reg [16:0] ws2_w;                         // two steps along the row at once
  reg [15:0] fs2_w, carry2_w;
  reg [15:0] body_w, body_h;                // body lengths (the rest is the tail)
  reg [15:0] beats;                         // beats per source row
  reg [15:0] words;                         // words per destination row
  reg shrink_h;                             // fewer destination rows than source rows

  // ---- Set-up: four divisions on one divider ----
  reg [2:0] setup_step;
  reg div_start;
  reg [15:0] div_dividend;
  reg [16:0] div_divisor;
  wire div_busy;
  wire [15:0] div_quotient;
  wire [15:0] div_remainder;
  bresenham_divider divider (
    .clk(clk), .start(div_start), .dividend(div_dividend), .divisor(div_divisor),
    .busy(div_busy), .quotient(div_quotient), .remainder(div_remainder));

  wire sizes_bad = sw == 16'd0 || sh == 16'd0 || dw == 16'd0 || dh == 16'd0 ||
                   {16'd0, dw} > MAX_WIDTH || (PPC == 2 && (sw[0] || dw[0]));

  // ---- Line buffers ----
  reg wr_en, wr_sel;
  reg [AW-1:0] wr_addr;
  reg [BW-1:0] wr_data;
  wire [BW-1:0] rd_data0, rd_data1;
  reg [15:0] rw;                            // reader: next word of its row
  bresenham_line_buffer #(.WIDTH(BW), .DEPTH(WORDS), .ADDR_BITS(AW)) line0 (
    .clk(clk), .write_enable(wr_en && !wr_sel), .write_address(wr_addr), .write_data(wr_data),
    .read_address(rw[AW-1:0]), .read_data(rd_data0));
  bresenham_line_buffer #(.WIDTH(BW), .DEPTH(WORDS), .ADDR_BITS(AW)) line1 (
    .clk(clk), .write_enable(wr_en && wr_sel), .write_address(wr_addr), .write_data(wr_data),
    .read_address(rw[AW-1:0]), .read_data(rd_data1));

  // ---- Writer: the input window and the walk along the row ----
  reg [SLOTS*PW-1:0] window;                // the last four beats, beat n in slot n mod 4
  // A beat goes into the window a clock after it is taken, so that taking
  // it is not held up by the window's wide write: a pixel reads the window
  // two clocks after the clock that counts the beats it needs, and a slot
  // is overwritten only once no pixel still to be emitted reads it.
  reg window_write;
  reg [1:0] window_slot;
  reg [BW-1:0] window_beat;
  reg [15:0] nb;                            // beats taken of the current row
  reg last_seen;                            // the row's tlast has been taken
  reg first_row_pending;                    // no beat of the frame taken yet
  reg [16:0] x;                             // next destination pixel of the row
  // Pixels x and x + 1, lane 0 low: their source positions (the last source
  // pixel in the tail) less PPC x the beats taken, so that a pixel is in
  // the window once its position is negative; and their fractions.
  reg [2*DW-1:0] d;
  reg [31:0] e;
  reg [DW-1:0] d_last;                      // the row's last pixel, relative the same way
  reg hold_valid;                           // a pixel waiting for its pair (two per clock)
  reg [PW-1:0] hold_pixel;
  reg [15:0] wk;                            // source row being scaled
  reg [15:0] ww;                            // words of it written
  // Words on their way to the line buffer: the row walk hands them over
  // here, and each goes into the buffer once the reader is done with the
  // word it replaces, so the walk never waits on that comparison.
  reg [BW-1:0] wq_data [0:3];
  reg [15:0] wq_row [0:3];
  reg [15:0] wq_word [0:3];
  reg [1:0] wq_head, wq_tail;
  reg [2:0] wq_count;
  // The pixels emitted on the clock before, worked out from the window on
  // this clock: a beat taken meanwhile overwrites only a slot that they do
  // not read, and a row's first beat comes a clock after its last pixel.
  // (Where in the window and whether to blend: in each lane, below.)
  reg [1:0] s1_n;                           // how many
  reg [15:0] s1_row;
  // A clock later: the pixels read out of the window, for their means.
  reg [1:0] s2_n;
  reg [15:0] s2_row;
  reg [15:0] pk, pw;                        // after the last word taken: its row, word + 1
  reg [15:0] ck, cw;                        // the same a clock later, once in the buffer
  // Which source rows the destination needs, when it has fewer rows.
  reg [QW-1:0] jr;                          // source row of the next destination row
  reg [15:0] je;

  // ---- Reader ----
  reg rd_active;
  reg [15:0] ri;                            // destination row being read
  reg [QW-1:0] vr1;                         // the walk down the rows, at row ri + 1
  reg [15:0] ve1;

  function [PW-1:0] mean_pixel(input [PW-1:0] a, input [PW-1:0] b);
    integer c;
    /* verilator lint_off UNUSEDSIGNAL */
    reg [8:0] sum;  // its low bit is what the floor drops
    /* verilator lint_on UNUSEDSIGNAL */
    begin
      for (c = 0; c < CHANNELS; c = c + 1) begin
        sum = {1'b0, a[c*8 +: 8]} + {1'b0, b[c*8 +: 8]};
        mean_pixel[c*8 +: 8] = sum[8:1];
      end
    end
  endfunction

  function [PW-1:0] window_pixel(input [SLOTS*PW-1:0] w, input [SB-1:0] at);
    window_pixel = w[at*PW +: PW];
  endfunction

  reg [QW-1:0] src_last;                    // the last pixel of a source row

  // What decides a clock's emission is kept in registers, worked out for
  // each possible advance before the clock's decisions, so that deciding
  // takes a few gates and no comparison of positions.
  reg [1:0] tail;                           // pixels x and x + 1 lie in the tail (repeat the last pixel)
  reg [1:0] over;                           // their fractions reach the threshold
  reg tail2, tail3;                         // and x + 2 and x + 3
  reg row_written;                          // x has reached dst_width
  reg end1, end2, end3;                     // x + 1, x + 2 and x + 3 have
  reg few_beats;                            // fewer than three beats taken
  reg [DW-1:0] ws_taken, ws2_taken;         // a step and two steps, less a beat
  wire [DW-1:0] d0 = d[0 +: DW];
  wire [DW-1:0] d1 = d[DW +: DW];
  wire [15:0] e0 = e[15:0];
  wire [15:0] e1 = e[31:16];
  wire [SB-1:0] limit_low = nb[SB-1:0] << LP;  // PPC x the beats taken, within the window
  wire [1:0] blend = ~tail & over;

  // While a row's pixels are emitted, pixel x lies at most four beats below
  // the beats taken (a beat goes only into a slot that holds no pixel still
  // needed), so a relative position's sign and low four bits tell whether
  // a pixel, and the pixel after it for a blend, are in.
  localparam [3:0] KEEP_LOW = (PPC == 2) ? 4'd10 : 4'd13;  // three beats below, in those four bits
  wire keep = !d0[DW-1] || d0[3:0] >= KEEP_LOW;  // the oldest slot is no longer needed
  wire [1:0] avail;
  wire [2*PW-1:0] value;
  // Lane 1 (pixel x + 1) emits only at two pixels per clock.
  genvar ln;
  generate
    for (ln = 0; ln < 2; ln = ln + 1) begin : writer_lane
      wire [DW-1:0] pos = d[ln*DW +: DW];
      assign avail[ln] = pos[DW-1] && !(blend[ln] && pos[3:0] == 4'hf);
      // The pixel emitted: where in the window, then read out of it.
      reg [SB-1:0] s1_at;
      reg s1_blend, s2_blend;
      reg [PW-1:0] s2_first, s2_next;
      wire [SB-1:0] s1_next_at = s1_at + 1'b1;  // wraps round the window
      always @(posedge clk) begin
        s1_at <= pos[SB-1:0] + limit_low;
        s1_blend <= blend[ln];
        s2_first <= window_pixel(window, s1_at);
        s2_next <= window_pixel(window, s1_next_at);
        s2_blend <= s1_blend;
      end
      assign value[ln*PW +: PW] = s2_blend ? mean_pixel(s2_first, s2_next) : s2_first;
    end
  endgenerate
  wire [PW-1:0] value0 = value[0 +: PW];
  wire [PW-1:0] value1 = value[PW +: PW];

  // x + 4 and + 5 against the body's end and the row's end, for the flags
  // of the pixels after the next ones.
  wire [16:0] x4 = x + 17'd4;
  wire [16:0] x5 = x + 17'd5;
  wire tail_at4 = x4 >= {1'b0, body_w};
  wire tail_at5 = x5 >= {1'b0, body_w};
  wire end_at4 = x4 >= {1'b0, dw};
  wire end_at5 = x5 >= {1'b0, dw};

  // The word written: pixel x low, or the waiting pixel low and pixel x high.
  wire [BW-1:0] write_word;
  generate
    if (PPC == 2) begin : two_pixels
      assign write_word = hold_valid ? {value0, hold_pixel} : {value1, value0};
    end else begin : one_pixel
      assign write_word = value0;
      wire unused_hold = |hold_pixel;  // pairs only
    end
  endgenerate

  // One step along the row from pixel x + PPC - 1, and two at once; the
  // positions both as they stand and as they will once a beat is taken.
  wire [15:0] e_base = PPC == 2 ? e1 : e0;
  wire [DW-1:0] d_base = PPC == 2 ? d1 : d0;
  // Whether the steps carry is kept in registers, worked out with the
  // fraction, so the positions' sums do not wait on a comparison.
  reg step1_carry, step2_carry;
  wire [15:0] step1_e = step1_carry ? e_base - carry_w : e_base + fs_w;
  wire [15:0] step2_e = step2_carry ? e1 - carry2_w : e1 + fs2_w;
  wire tail_step1 = PPC == 2 ? tail2 : tail[1];
  wire [DW-1:0] d_last_taken = d_last - PPC_D;
  wire [DW-1:0] step1_d = tail_step1 ? d_last
                                     : d_base + {3'd0, ws_w} + {{DW-1{1'b0}}, step1_carry};
  wire [DW-1:0] step1_d_taken = tail_step1 ? d_last_taken
                                           : d_base + ws_taken + {{DW-1{1'b0}}, step1_carry};
  wire [DW-1:0] step2_d = tail3 ? d_last
                                   : d1 + {2'd0, ws2_w} + {{DW-1{1'b0}}, step2_carry};
  wire [DW-1:0] step2_d_taken = tail3 ? d_last_taken
                                         : d1 + ws2_taken + {{DW-1{1'b0}}, step2_carry};
  wire [DW-1:0] d0_taken = d0 - PPC_D;
  wire [DW-1:0] d1_taken = d1 - PPC_D;
  // A row's first beat: pixels 0 and 1 against one beat taken, the same
  // for every row of the frame, so worked out at the set-up.
  wire [DW-1:0] src_last_d = {1'b0, src_last};
  reg [DW-1:0] start_d0, start_d1;

  // The reader's rows: tail rows repeat the last source row.
  // Kept in registers, worked out a row ahead, so that neither side's
  // handshake waits for them.
  reg [QW-1:0] src_last_row;
  reg r0_odd;                               // the source row of row ri is odd
  reg [QW-1:0] r1;                          // the source row of row ri + 1
  reg rblend;                               // row ri is averaged with the row below
  reg [QW-1:0] rneed;                       // the lowest source row that row ri reads
  // The flags that decide a row change, kept in registers too.
  reg rtail1, rtail2;                       // rows ri + 1 and ri + 2 lie in the tail
  reg vcarry, vover;                        // ve1 reaches carry_h, thr_h
  reg rw_last, ri_last;                     // word rw ends its row, row ri the frame
  wire next_blend = !rtail1 && vover;
  wire [QW-1:0] vr2 = vcarry ? vr1 + {2'd0, ws_h} + 1'b1 : vr1 + {2'd0, ws_h};
  wire [QW-1:0] vr2_up = vcarry ? vr1 + {2'd0, ws_h} + 18'd2 : vr1 + {2'd0, ws_h} + 1'b1;
  wire [15:0] ve2 = vcarry ? ve1 - carry_h : ve1 + fs_h;

  // A queued word of row hk may overwrite its buffer once no destination
  // row still to be read takes a source row two or more above hk there.
  wire [QW-1:0] wk_q = {2'd0, wk};
  // The head's row and word, and the reader's rows plus one, are kept in
  // registers of their own, so that the permission is one comparison deep.
  reg [15:0] hk, hw;
  reg [QW-1:0] r0_up, r1_up;                // the source rows of rows ri and ri + 1, plus one
  // Whether the head may go into the buffer is worked out a clock ahead,
  // for each word that may be the head then, against the reader as it
  // stands on this clock: the reader only moves on, so a permission that
  // holds now still holds then, and the pop waits on no comparison.
  // The index from a 2-bit wire, so that it wraps from 3 to 0 in every
  // simulator (an index expression's width is read two ways).
  wire [1:0] wq_second = wq_head + 2'd1;
  wire [15:0] second_k = wq_row[wq_second];
  wire [15:0] second_w = wq_word[wq_second];
  wire ok_head = !rd_active || r0_up >= {2'd0, hk} || (r1_up >= {2'd0, hk} && rw > hw);
  wire ok_second = !rd_active || r0_up >= {2'd0, second_k} ||
                   (r1_up >= {2'd0, second_k} && rw > second_w);
  wire ok_pushed = !rd_active || r0_up >= {2'd0, s2_row} || (r1_up >= {2'd0, s2_row} && rw > ww);
  reg head_ok;
  wire wq_pop = wq_count != 3'd0 && head_ok;
  wire wq_full = wq_count > 3'd1;           // room for this clock's word and two before
  wire wq_push;                             // a word is complete this clock
  // Whether the next row is needed, for the register that holds it.
  wire jr_here = jr == wk_q;
  reg jcarry, jover;                        // je reaches carry_h, thr_h
  wire [QW-1:0] jr_step = jr + {2'd0, ws_h} + {{QW-1{1'b0}}, jcarry};
  wire [15:0] je_step = jcarry ? je - carry_h : je + fs_h;
  wire next_needed = !shrink_h ||
                     (jr_here ? jr_step == wk_q + 1'b1 || jover : jr == wk_q + 1'b1);
  reg row_needed;                           // some destination row takes row wk

  wire run = state == S_RUN;
  wire can_emit = run && row_needed && !row_written && !wq_full;
  wire emit0 = can_emit && avail[0];
  wire emit1 = PPC == 2 && emit0 && !end1 && avail[1];
  wire [1:0] emitted = {1'b0, emit0} + {1'b0, emit1};
  assign wq_push = s2_n != 2'd0 && (PPC == 1 || hold_valid || s2_n == 2'd2);

  // Taking beats: within a row once the slot to be overwritten holds no
  // pixel still needed; the next row's first beat once this row is done.
  wire row_emitted = !row_needed || row_written;
  // The next row's first beat waits until the last pixels have left the
  // window (a clock after their emission), so the word count and the
  // pending half word belong to one row at a time.
  wire row_done = last_seen && row_emitted && s1_n == 2'd0;
  reg last_row;                             // row wk is the frame's last
  wire frame_rows_done = !first_row_pending && last_row;
  wire row_start = row_done && (first_row_pending || !frame_rows_done);
  wire mid_row_ok = !last_seen && (row_emitted || few_beats || keep);
  wire frame_taken = frame_rows_done && last_seen;     // every beat of the frame is in
  wire foreign_start = s_tuser && !first_row_pending && !frame_taken;  // a frame cut short
  wire run_ready = run && !foreign_start && (row_start || mid_row_ok);
  assign s_tready = run_ready || (state == S_WAIT && !s_tuser) || state == S_BAD;
  wire take = s_tvalid && run_ready;
  wire [1:0] take_slot = row_start ? 2'd0 : nb[1:0];
  wire beat_is_last = row_start ? beats == 16'd1 : nb == beats - 16'd1;

  // ---- Output: reads in flight, then a small queue ----
  localparam QDEPTH = 4;
  reg [BW+1:0] queue [0:QDEPTH-1];
  reg [1:0] queue_head, queue_tail;
  reg [2:0] queue_count;
  reg p_valid, p_blend, p_sel, p_first, p_last;
  wire rd_avail = {2'd0, ck} > rneed || ({2'd0, ck} == rneed && cw > rw);
  wire issue = rd_active && rd_avail && {1'b0, queue_count} + {3'd0, p_valid} < QDEPTH;
  wire pop = m_tvalid && m_tready;
  wire [BW-1:0] p_upper = p_sel ? rd_data1 : rd_data0;
  wire [BW-1:0] p_lower = p_sel ? rd_data0 : rd_data1;
  reg [BW-1:0] p_word;
  integer lane;
  integer slot;
  always @(*) begin
    for (lane = 0; lane < PPC; lane = lane + 1)
      p_word[lane*PW +: PW] = p_blend ? mean_pixel(p_upper[lane*PW +: PW], p_lower[lane*PW +: PW])
                                      : p_upper[lane*PW +: PW];
  end
  assign m_tvalid = queue_count != 3'd0;
  assign {m_tuser, m_tlast, m_tdata} = queue[queue_head];

  always @(posedge clk) begin
    div_start <= 1'b0;
    wr_en <= 1'b0;
    ck <= pk;
    cw <= pw;
    if (wq_push) begin
      wq_data[wq_tail] <= write_word;
      wq_row[wq_tail] <= s2_row;
      wq_word[wq_tail] <= ww;
      wq_tail <= wq_tail + 2'd1;
    end
    if (wq_push && wq_count == {2'd0, wq_pop}) begin
      hk <= s2_row;
      hw <= ww;
      head_ok <= ok_pushed;
    end else if (wq_pop) begin
      hk <= second_k;
      hw <= second_w;
      head_ok <= ok_second;
    end else begin
      head_ok <= ok_head;
    end
    if (wq_pop) begin
      wr_en <= 1'b1;
      wr_sel <= hk[0];
      wr_addr <= hw[AW-1:0];
      wr_data <= wq_data[wq_head];
      wq_head <= wq_head + 2'd1;
      pk <= hk;
      pw <= hw + 16'd1;
    end
    wq_count <= wq_count + {2'd0, wq_push} - {2'd0, wq_pop};
    s1_n <= emitted;
    s1_row <= wk;
    s2_n <= s1_n;
    s2_row <= s1_row;
    // Driven at one pixel per clock too, where nothing reads it, so that
    // no tool sees a register without a driver.
    if (s2_n != 2'd0) hold_pixel <= hold_valid ? value1 : value0;
    if (s2_n != 2'd0) begin
      if (PPC == 2) begin
        // Pairs of pixels make a word; an odd one waits for the next.
        if (hold_valid || s2_n == 2'd2) ww <= ww + 16'd1;
        hold_valid <= hold_valid ^ (s2_n == 2'd1);
      end else begin
        ww <= ww + 16'd1;
      end
    end

    // ---- Frame start and set-up ----
    case (state)
      S_WAIT:
        if (s_tvalid && s_tuser && !rd_active) begin
          sw <= src_width;
          sh <= src_height;
          dw <= dst_width;
          dh <= dst_height;
          thw_in <= width_threshold;
          thh_in <= height_threshold;
          state <= S_CHECK;
        end
      S_CHECK:
        if (sizes_bad) begin
          state <= S_BAD;
        end else begin
          state <= S_SETUP;
          setup_step <= 3'd0;
          div_start <= 1'b1;
          div_dividend <= sw;
          div_divisor <= {1'b0, dw};
        end
      S_BAD:
        if (s_tvalid) state <= S_WAIT;
      S_SETUP:
        if (!div_start && !div_busy) begin
          setup_step <= setup_step + 3'd1;
          div_start <= setup_step < 3'd3;
          case (setup_step)
            3'd0: begin
              src_last <= {2'd0, sw} - 1'b1;
              src_last_row <= {2'd0, sh} - 1'b1;
              ws_w <= div_quotient;
              fs_w <= div_remainder;
              div_dividend <= dw;
              div_divisor <= {sw, 1'b0};
            end
            3'd1: begin
              body_w <= dw >= sw ? dw - div_quotient - 16'd1 : dw;
              div_dividend <= sh;
              div_divisor <= {1'b0, dh};
            end
            3'd2: begin
              ws_h <= div_quotient;
              fs_h <= div_remainder;
              div_dividend <= dh;
              div_divisor <= {sh, 1'b0};
            end
            3'd3: begin
              body_h <= dh >= sh ? dh - div_quotient - 16'd1 : dh;
              thr_w <= thw_in < {1'b0, dw[15:1]} ? {1'b0, dw[15:1]} : thw_in;
              thr_h <= thh_in < {1'b0, dh[15:1]} ? {1'b0, dh[15:1]} : thh_in;
              carry_w <= dw - fs_w;
              carry_h <= dh - fs_h;
              if ({fs_w, 1'b0} >= {1'b0, dw}) begin
                ws2_w <= {ws_w, 1'b1};
                fs2_w <= {fs_w[14:0], 1'b0} - dw;
              end else begin
                ws2_w <= {ws_w, 1'b0};
                fs2_w <= {fs_w[14:0], 1'b0};
              end
              beats <= sw >> LP;
              words <= dw >> LP;
              shrink_h <= dh < sh;
            end
            default: begin
              carry2_w <= dw - fs2_w;
              ws_taken <= {3'd0, ws_w} - PPC_D;
              ws2_taken <= {2'd0, ws2_w} - PPC_D;
              start_d0 <= (body_w == 16'd0 ? src_last_d : {DW{1'b0}}) - PPC_D;
              start_d1 <= (body_w <= 16'd1 ? src_last_d : {3'd0, ws_w}) - PPC_D;
              end1 <= 1'b1;
              state <= S_RUN;
              // As if a row had just ended: the first beat starts row 0.
              first_row_pending <= 1'b1;
              last_seen <= 1'b1;
              x <= {1'b0, dw};
              row_written <= 1'b1;
              hold_valid <= 1'b0;
              wk <= 16'd0;
              ww <= 16'd0;
              last_row <= sh == 16'd1;
              wq_head <= 2'd0;
              wq_tail <= 2'd0;
              wq_count <= 3'd0;
              pk <= 16'd0;
              pw <= 16'd0;
              ck <= 16'd0;  // not the last frame's, even for a clock
              cw <= 16'd0;
              jr <= {QW{1'b0}};
              je <= 16'd0;
              jcarry <= 1'b0;  // carry_h is at least 1
              jover <= thr_h == 16'd0;
              row_needed <= 1'b1;
              rd_active <= 1'b1;
              ri <= 16'd0;
              rw <= 16'd0;
              vr1 <= {2'd0, ws_h};
              ve1 <= fs_h;
              vcarry <= fs_h >= carry_h;
              vover <= fs_h >= thr_h;
              rtail1 <= body_h <= 16'd1;
              rtail2 <= body_h <= 16'd2;
              rw_last <= words == 16'd1;
              ri_last <= dh == 16'd1;
              r0_odd <= body_h == 16'd0 && src_last_row[0];
              r1 <= body_h <= 16'd1 ? src_last_row : {2'd0, ws_h};
              r0_up <= body_h == 16'd0 ? {2'd0, sh} : {{QW-1{1'b0}}, 1'b1};
              r1_up <= body_h <= 16'd1 ? {2'd0, sh} : {2'd0, ws_h} + 1'b1;
              rblend <= body_h != 16'd0 && thr_h == 16'd0;
              rneed <= body_h == 16'd0 ? src_last_row
                                       : {{QW-1{1'b0}}, thr_h == 16'd0};
            end
          endcase
        end
      default: ;
    endcase

    // ---- Writer: scale along the row into the line buffer ----
    window_write <= take;
    if (window_write)
      for (slot = 0; slot < 4; slot = slot + 1)
        if (window_slot == slot[1:0]) window[slot*BW +: BW] <= window_beat;
    if (run) begin
      // Pixels x and x + 1 after this clock's emission and beat.
      case (emitted)
        2'd0: d <= take ? {d1_taken, d0_taken} : d;
        2'd1:
          if (PPC == 2) d <= take ? {step1_d_taken, d1_taken} : {step1_d, d1};
          else d <= take ? {d1_taken, step1_d_taken} : {d1, step1_d};
        default: d <= take ? {step2_d_taken, step1_d_taken} : {step2_d, step1_d};
      endcase
      if (take) d_last <= d_last_taken;
      if (emitted != 2'd0) begin
        if (emitted == 2'd1) begin
          x <= x + 17'd1;
          {tail3, tail2, tail} <= {tail_at4, tail3, tail2, tail[1]};
          {end3, end2, end1, row_written} <= {end_at4, end3, end2, end1};
        end else begin
          x <= x + 17'd2;
          {tail3, tail2, tail} <= {tail_at5, tail_at4, tail3, tail2};
          {end3, end2, end1, row_written} <= {end_at5, end_at4, end3, end2};
        end
        if (PPC == 2) begin
          if (emitted == 2'd1) begin
            e <= {step1_e, e1};
            over <= {step1_e >= thr_w, over[1]};
            step1_carry <= step1_e >= carry_w;
            step2_carry <= step1_e >= carry2_w;
          end else begin
            e <= {step2_e, step1_e};
            over <= {step2_e >= thr_w, step1_e >= thr_w};
            step1_carry <= step2_e >= carry_w;
            step2_carry <= step2_e >= carry2_w;
          end
        end else begin
          e[15:0] <= step1_e;
          over[0] <= step1_e >= thr_w;
          step1_carry <= step1_e >= carry_w;
        end
      end

      if (take) begin
        window_slot <= take_slot;
        window_beat <= s_tdata;
        nb <= row_start ? 16'd1 : nb + 16'd1;
        few_beats <= row_start || nb < 16'd2;
        last_seen <= s_tlast;
        if (row_start) begin
          x <= 17'd0;
          tail <= {body_w <= 16'd1, body_w == 16'd0};
          tail2 <= body_w <= 16'd2;
          tail3 <= body_w <= 16'd3;
          row_written <= 1'b0;
          end1 <= dw <= 16'd1;
          end2 <= dw <= 16'd2;
          end3 <= dw <= 16'd3;
          over <= {fs_w >= thr_w, thr_w == 16'd0};
          d <= {start_d1, start_d0};
          d_last <= src_last_d - PPC_D;
          e <= {fs_w, 16'd0};
          step1_carry <= PPC == 2 && fs_w >= carry_w;  // from pixel 1, or pixel 0's fraction 0
          step2_carry <= fs_w >= carry2_w;
          hold_valid <= 1'b0;
          first_row_pending <= 1'b0;
          if (!first_row_pending) begin
            wk <= wk + 16'd1;
            last_row <= {2'd0, wk} + 1'b1 == src_last_row;
            ww <= 16'd0;
            // The row that ended: was it some destination row's own row?
            row_needed <= next_needed;
            if (jr_here) begin
              jr <= jr_step;
              je <= je_step;
              jcarry <= je_step >= carry_h;
              jover <= je_step >= thr_h;
            end
          end
        end
        // A tlast anywhere but at the row's last beat: drop the frame.
        if (s_tlast != beat_is_last) begin
          state <= S_WAIT;
          rd_active <= 1'b0;
        end
      end else if (s_tvalid && foreign_start) begin
        state <= S_WAIT;
        rd_active <= 1'b0;
      end else if (row_done && frame_rows_done) begin
        state <= S_WAIT;
      end
    end

    // ---- Reader: destination rows out of the line buffers ----
    p_valid <= issue;
    if (issue) begin
      p_blend <= rblend;
      p_sel <= r0_odd;
      p_first <= ri == 16'd0 && rw == 16'd0;
      p_last <= rw_last;
      if (rw_last) begin
        rw <= 16'd0;
        ri <= ri + 16'd1;
        r0_odd <= r1[0];
        r0_up <= r1_up;
        rblend <= next_blend;
        rneed <= r1 + {{QW-1{1'b0}}, next_blend};
        r1 <= rtail2 ? src_last_row : vr2;
        r1_up <= rtail2 ? {2'd0, sh} : vr2_up;
        vr1 <= vr1 + {2'd0, ws_h} + {{QW-1{1'b0}}, vcarry};
        ve1 <= ve2;
        vcarry <= ve2 >= carry_h;
        vover <= ve2 >= thr_h;
        rtail1 <= rtail2;
        rtail2 <= {1'b0, ri} + 17'd3 >= {1'b0, body_h};
        rw_last <= words == 16'd1;
        ri_last <= {1'b0, ri} + 17'd2 == {1'b0, dh};
        if (ri_last) rd_active <= 1'b0;
      end else begin
        rw <= rw + 16'd1;
        rw_last <= {1'b0, rw} + 17'd2 == {1'b0, words};
      end
    end
    if (p_valid) begin
      queue[queue_tail] <= {p_first, p_last, p_word};
      queue_tail <= queue_tail + 2'd1;
    end
    if (pop) queue_head <= queue_head + 2'd1;
    queue_count <= queue_count + {2'd0, p_valid} - {2'd0, pop};

    if (rst) begin
      state <= S_WAIT;
      rd_active <= 1'b0;
      wr_en <= 1'b0;
      window_write <= 1'b0;
      div_start <= 1'b0;
      p_valid <= 1'b0;
      queue_head <= 2'd0;
      queue_tail <= 2'd0;
      queue_count <= 3'd0;
      wq_head <= 2'd0;
      wq_tail <= 2'd0;
      wq_count <= 3'd0;
    end
  end
`ifdef FORMAL
  // What the output queue keeps true once reset: the lemmas that let the
  // proofs of the handshake close by induction (hdl/formal/).
  // The core starts with a reset.
  reg f_reset_seen = 1'b0;
  always @(posedge clk) if (rst) f_reset_seen <= 1'b1;
  always @(*) if (!f_reset_seen) assume (rst);
  always @(*)
    if (f_reset_seen) begin
      assert ({1'b0, queue_count} + {3'd0, p_valid} <= QDEPTH);
      assert (queue_tail - queue_head == queue_count[1:0]);
    end
`endif
endmodule
